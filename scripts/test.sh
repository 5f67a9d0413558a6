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
cleanup() {
  if [ -f "$work/data/postmaster.pid" ]; then
    as_pg "$PG_BIN/pg_ctl" -D "$work/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

password=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')
printf '%s\n' "$password" > "$work/pw"
chmod 700 "$work"
[ "$(id -u)" -eq 0 ] && chown -R postgres "$work"
as_pg "$PG_BIN/initdb" -D "$work/data" -U quill_test --auth=scram-sha-256 \
  --pwfile="$work/pw" -E UTF8 --locale=C.UTF-8 >"$work/initdb.log" 2>&1 \
  || { cat "$work/initdb.log"; exit 1; }
port=$(free_port)
as_pg "$PG_BIN/pg_ctl" -D "$work/data" -l "$work/server.log" -w -t 60 \
  -o "-p $port -k $work -c listen_addresses=127.0.0.1 -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=200" \
  start >/dev/null || { cat "$work/server.log"; exit 1; }

export QUILL_TEST_PGHOST=127.0.0.1 QUILL_TEST_PGPORT="$port" \
  QUILL_TEST_PGUSER=quill_test QUILL_TEST_PGPASSWORD="$password" \
  QT_QPA_PLATFORM=offscreen
ctest --test-dir "${QUILL_BUILD_DIR:-build/default}" --output-on-failure -j "$(nproc)" "$@"
