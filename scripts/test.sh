#!/usr/bin/env bash
# Builds everything (the two programs, every test program, the benchmarks and the layer checks)
# and runs every test: the processor stress tests under ThreadSanitizer (only our own code and
# JUCE's threading modules instrumented, in the same build folder), then the CTest suite under a
# virtual X display (the editor tests open real windows). Installs what building, running and
# testing need (scripts/deps.sh test).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test

# The build folder is configured when it is new, has no build system (its first configure
# failed) or leaves the tests or benchmarks out, as one that scripts/run.sh made does: they are
# turned on by name. Otherwise the build below runs CMake again by itself if a CMake file changed.
if { [ ! -f build/Makefile ] && [ ! -f build/build.ninja ]; } ||
    ! grep -qs '^ZABO_BUILD_TESTS:BOOL=ON$' build/CMakeCache.txt ||
    ! grep -qs '^ZABO_BUILD_BENCH:BOOL=ON$' build/CMakeCache.txt; then
    generator=()
    [ -f build/CMakeCache.txt ] || generator=(-G Ninja)   # a folder made before keeps its own
    cmake -S . -B build "${generator[@]}" -DCMAKE_BUILD_TYPE=Release -DZABO_BUILD_TESTS=ON -DZABO_BUILD_BENCH=ON
fi
cmake --build build -j"$(nproc)"
TSAN_JOBS="$(nproc)" scripts/tsan.sh
xvfb-run -a -s "-screen 0 1920x1200x24" ctest --test-dir build --output-on-failure -j"$(nproc)"
