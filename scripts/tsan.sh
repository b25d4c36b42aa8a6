#!/usr/bin/env bash
# Builds the processor stress tests with ThreadSanitizer in a build directory of their own
# (build-tsan) and runs them: a thread calling processBlock with large blocks against the message
# thread's regenerates. Any report fails the run (halt_on_error=1).
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=build-tsan
sanitize="-fsanitize=thread"

cmake -S . -B "$build_dir" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DZABO_BUILD_BENCH=OFF \
    -DCMAKE_C_FLAGS="$sanitize" \
    -DCMAKE_CXX_FLAGS="$sanitize" \
    -DCMAKE_EXE_LINKER_FLAGS="$sanitize" \
    -DCMAKE_SHARED_LINKER_FLAGS="$sanitize" \
    -DCMAKE_MODULE_LINKER_FLAGS="$sanitize"

targets=(processor_stress_tests_standalone processor_stress_tests_plugin)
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
    "${run[@]}" "$build_dir/tests/processor/$target"
done
