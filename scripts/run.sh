#!/usr/bin/env bash
# Builds the two programs and starts the standalone program ZABO. Only the targets of the
# programs are built (ZABO and the VST3 bundle ZABO FX, with the libraries they link), not the
# tests, the benchmarks or the layer checks: scripts/test.sh builds everything and runs the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$(nproc)" --target ZABO ZABO_FX
exec build/ZABO/ZABO "$@"
