#!/usr/bin/env bash
# Configures and builds the default preset (debug, with tests).
# QUILL_BUILD_DIR builds into another folder instead.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -n "${QUILL_BUILD_DIR:-}" ]; then
  cmake -S . -B "$QUILL_BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null
  cmake --build "$QUILL_BUILD_DIR"
else
  cmake --preset default >/dev/null
  cmake --build --preset default
fi
