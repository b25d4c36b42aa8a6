#!/usr/bin/env bash
# Builds the processor stress tests with ThreadSanitizer and runs them: a thread calling
# processBlock with large blocks against the message thread's regenerates, and saved-roll stores
# made and closed on host threads beside the message thread's. Only our own code is
# instrumented; it links the JUCE libraries of the build folder (cmake/ThreadSanitizer.cmake). Any
# report fails the run (halt_on_error=1).
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir="${1:-build}"

# A new folder is configured (a Release build by default); one that scripts/run.sh made leaves
# the tests out, and they are turned on.
if ! grep -qs '^ZABO_BUILD_TESTS:BOOL=ON$' "$build_dir/CMakeCache.txt"; then
    generator=()
    [ -f "$build_dir/CMakeCache.txt" ] || generator=(-G Ninja)   # a folder made before keeps its own
    cmake -S . -B "$build_dir" "${generator[@]}" -DZABO_BUILD_TESTS=ON
fi

targets=(processor_stress_tests_standalone_tsan processor_stress_tests_plugin_tsan)
cmake --build "$build_dir" -j"${TSAN_JOBS:-4}" --target "${targets[@]}"

export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"

# ThreadSanitizer cannot map its shadow memory under the high address-space randomisation of
# recent kernels; run the tests with randomisation off where setarch allows it.
run=()
if setarch "$(uname -m)" -R true 2>/dev/null; then
    run=(setarch "$(uname -m)" -R)
fi

for target in "${targets[@]}"; do
    echo "== $target (ThreadSanitizer)"
    "${run[@]}" "$build_dir/tsan/$target"
done
