#!/usr/bin/env bash
# Builds the two programs and starts the standalone program ZABO. Installs only what building and
# running them needs (scripts/deps.sh run), and builds only their targets (ZABO and the VST3
# bundle ZABO FX, with the libraries they link), not the tests, the benchmarks or the layer checks:
# scripts/test.sh installs the rest, builds everything and runs the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh run

# The test programs need GoogleTest, which is not installed here: a build folder made by this
# script leaves the tests and benchmarks out, so that it configures without it. One that
# scripts/test.sh made keeps them (it builds the programs here all the same).
options=()
[ -f build/CMakeCache.txt ] || options=(-DZABO_BUILD_TESTS=OFF -DZABO_BUILD_BENCH=OFF)

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release "${options[@]}"
cmake --build build -j"$(nproc)" --target ZABO ZABO_FX
exec build/ZABO/ZABO "$@"
