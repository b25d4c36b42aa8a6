#!/usr/bin/env bash
# Builds everything and runs every test (editor tests under a virtual X display).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$(nproc)"
xvfb-run -a -s "-screen 0 1920x1200x24" ctest --test-dir build --output-on-failure -j"$(nproc)"
