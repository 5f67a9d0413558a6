#!/usr/bin/env bash
# Runs the benchmarks: builds them in Release, starts a throwaway PostgreSQL
# 15 server (fsync on, as a shop's server runs), runs every program in
# bench/ and prints their figures:
#
#   bench: <name> <median> <unit>
#   bench: <name> ratio <r>      (against the bare SQL, measured in the same run)
#
# scripts/bench.sh [pattern]   runs only the programs whose name has pattern.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/pg-common.sh

scripts/install-deps.sh
dir=${QUILL_BENCH_BUILD_DIR:-build/bench}
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DQUILL_BUILD_TESTS=OFF -DQUILL_BUILD_BENCH=ON >/dev/null
cmake --build "$dir"

work=$(mktemp -d /tmp/quill-bench-pg-XXXXXX)
trap 'stop_scratch_server "$work"' EXIT INT TERM
start_scratch_server "$work" -c fsync=on -c max_connections=100 -c shared_buffers=256MB

export QUILL_TEST_PGHOST=127.0.0.1 QUILL_TEST_PGPORT="$SCRATCH_PORT" \
  QUILL_TEST_PGUSER=quill_test QUILL_TEST_PGPASSWORD="$SCRATCH_PASSWORD" \
  QT_QPA_PLATFORM=offscreen
# The benchmarks keep their settings away from the user's own.
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/share" HOME="$work/home"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$HOME"

status=0
for program in "$dir"/bench/*_bench; do
  name=$(basename "$program")
  if [ $# -gt 0 ] && [[ "$name" != *"$1"* ]]; then continue; fi
  echo "# $name"
  "$program" | grep '^bench: ' || { echo "# $name failed"; status=1; }
done
exit $status
