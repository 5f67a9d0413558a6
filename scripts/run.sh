#!/usr/bin/env bash
# Installs what is missing, builds, provisions the embedded default
# installation when needed and starts Quillmark.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
scripts/provision.sh
if [ "$(id -u)" -eq 0 ]; then default_root=/opt/Quillmark; else default_root="$HOME/.local/opt/Quillmark"; fi
export QUILLMARK_ROOT="${QUILLMARK_ROOT:-$default_root}"
exec build/default/src/quillmark "$@"
