#!/usr/bin/env bash
# Builds everything and starts the standalone program ZABO.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$(nproc)"
exec build/ZABO/ZABO "$@"
