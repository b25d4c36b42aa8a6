#!/usr/bin/env bash
# Builds the standalone program ZABO and starts it. Installs only what building and running the
# programs needs (scripts/deps.sh run), and builds only the target ZABO with the libraries it
# links, not the VST3 bundle, the tests, the benchmarks or the layer checks: the window does not
# wait for a build it does not use. `cmake --build build --target ZABO_FX` builds the VST3 bundle;
# scripts/test.sh installs the rest, builds everything and runs the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh run

# A new build folder is configured once. After that a plain build runs CMake again by itself when
# a CMakeLists.txt or a CMake file changed, so a later start is a build check and the program's own
# start. A folder without a build system (its first configure failed) is configured again.
#
# The test programs need GoogleTest, which is not installed here: a build folder made by this
# script leaves the tests and benchmarks out, so that it configures without it. One that
# scripts/test.sh made keeps them (it builds the program here all the same).
#
# A new folder is made for Ninja, whose check of a built tree takes a tenth of a second where
# make's takes one; a folder made before keeps the generator it was made with.
if [ ! -f build/Makefile ] && [ ! -f build/build.ninja ]; then
    options=()
    [ -f build/CMakeCache.txt ] || options=(-G Ninja -DZABO_BUILD_TESTS=OFF -DZABO_BUILD_BENCH=OFF)
    cmake -S . -B build -DCMAKE_BUILD_TYPE=Release "${options[@]}"
fi

cmake --build build -j"$(nproc)" --target ZABO

# CMake makes the bundle's folders when it configures; the module inside is there once it is built.
plugin="build/VST3/ZABO FX.vst3"
if [ ! -f "$plugin/Contents/x86_64-linux/ZABO FX.so" ]; then
    echo "The VST3 plug-in is not built: 'cmake --build build -j$(nproc) --target ZABO_FX' builds it"
    echo "to '$plugin'; copy that folder to ~/.vst3/ for a DAW to find it."
fi

exec build/ZABO/ZABO "$@"
