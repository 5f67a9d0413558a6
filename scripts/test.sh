#!/usr/bin/env bash
# Runs every test: installs what is missing, builds, starts a throwaway
# PostgreSQL 15 cluster on a free local port, runs ctest and stops the
# cluster on every exit path.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/pg-common.sh

scripts/install-deps.sh
scripts/build.sh

work=$(mktemp -d /tmp/quill-test-pg-XXXXXX)
trap 'stop_scratch_server "$work"' EXIT INT TERM
start_scratch_server "$work" -c fsync=off -c synchronous_commit=off \
  -c full_page_writes=off -c max_connections=200

export QUILL_TEST_PGHOST=127.0.0.1 QUILL_TEST_PGPORT="$SCRATCH_PORT" \
  QUILL_TEST_PGUSER=quill_test QUILL_TEST_PGPASSWORD="$SCRATCH_PASSWORD" \
  QT_QPA_PLATFORM=offscreen
ctest --test-dir "${QUILL_BUILD_DIR:-build/default}" --output-on-failure -j "$(nproc)" "$@"
