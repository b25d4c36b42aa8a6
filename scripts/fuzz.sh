#!/usr/bin/env bash
# Builds the fuzz targets under tests/fuzz with clang's libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer (in build-fuzz, with a clang-built copy of the JUCE modules the
# readers need) and runs each for the given number of seconds on its seed corpus.
#
#   scripts/fuzz.sh [seconds per target] [target ...]      (default: 60 s, every target)
#
# With FUZZ_RUNS=N each target runs N executions instead of a time (FUZZ_JOBS=J splits them over
# J processes, N each, so J*N in all), e.g. FUZZ_RUNS=10000000 scripts/fuzz.sh 1 rolls_file.
# The state chunk, rolls and settings targets take inputs up to 1 MB and an XML
# dictionary (tests/fuzz/xml.dict). Inputs that fail are written to build-fuzz/findings/<target>/,
# each run's output to build-fuzz/logs/<target>.log. Not part of scripts/test.sh.
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
out="$here/build-fuzz"
seconds="${1:-60}"
shift || true

if ! command -v clang++ >/dev/null 2>&1; then
    echo "fuzz.sh: clang++ is not installed; nothing to do" >&2
    exit 0
fi

juce="${JUCE_MODULES_DIR:-/usr/share/juce/modules}"
targets=(midi_file state_chunk rolls_file settings_file texts generator)
[ "$#" -gt 0 ] && targets=("$@")

mkdir -p "$out/obj"
flags=(-std=c++17 -O1 -g -fno-omit-frame-pointer -ffp-contract=off
       -fsanitize=address,undefined -fno-sanitize-recover=undefined
       -DJUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1 -DJUCE_STANDALONE_APPLICATION=1
       -DJUCE_MODULE_AVAILABLE_juce_core=1 -DJUCE_MODULE_AVAILABLE_juce_audio_basics=1
       -DJUCE_MODULE_AVAILABLE_juce_events=1 -DJUCE_MODULE_AVAILABLE_juce_data_structures=1
       -DJUCE_USE_CURL=0 -DJUCE_STRICT_REFCOUNTEDPOINTER=1 -DNDEBUG=1
       -isystem "$juce" -I "$here" -I "$here/generator")

compile() # source object [extra flags]
{
    local src="$1" obj="$2"; shift 2
    if [ ! -f "$obj" ] || [ "$src" -nt "$obj" ] || [ "$0" -nt "$obj" ] \
       || find "$here/generator" "$here/processor" -name '*.h' -newer "$obj" | grep -q .; then
        clang++ "${flags[@]}" "$@" -c "$src" -o "$obj"
    fi
}

compile "$juce/juce_core/juce_core.cpp" "$out/obj/juce_core.o" -w -fsanitize=fuzzer-no-link
compile "$juce/juce_audio_basics/juce_audio_basics.cpp" "$out/obj/juce_audio_basics.o" -w -fsanitize=fuzzer-no-link
compile "$juce/juce_events/juce_events.cpp" "$out/obj/juce_events.o" -w -fsanitize=fuzzer-no-link
compile "$juce/juce_data_structures/juce_data_structures.cpp" "$out/obj/juce_data_structures.o" -w -fsanitize=fuzzer-no-link

ours=(generator/Vocabulary.cpp generator/BasslineGenerator.cpp generator/TechHouseWriter.cpp
      generator/KeptNotes.cpp generator/LatinTechHouseWriter.cpp generator/MinDeepTechWriter.cpp
      generator/MinimalBassWriter.cpp generator/FunkDiscoWriter.cpp generator/UkGarageWriter.cpp
      generator/MidiStyleModel.cpp generator/VaryGenerator.cpp generator/IntegerText.cpp
      generator/FileReading.cpp
      processor/InputSanitising.cpp processor/StateChunk.cpp
      processor/RollList.cpp processor/RollFileFormat.cpp
      processor/StandaloneSettingsCheck.cpp processor/FileWriting.cpp)
objects=("$out/obj/juce_core.o" "$out/obj/juce_audio_basics.o" "$out/obj/juce_events.o" "$out/obj/juce_data_structures.o")

for src in "${ours[@]}"; do
    obj="$out/obj/$(echo "$src" | tr / _).o"
    compile "$here/$src" "$obj" -Wall -fsanitize=fuzzer-no-link
    objects+=("$obj")
done

declare -A sources=(
    [midi_file]=FuzzMidiFile.cpp [state_chunk]=FuzzStateChunk.cpp [rolls_file]=FuzzRollsFile.cpp
    [settings_file]=FuzzSettingsFile.cpp [texts]=FuzzTexts.cpp [generator]=FuzzGenerator.cpp)

for t in "${targets[@]}"; do
    clang++ "${flags[@]}" -fsanitize=fuzzer "$here/tests/fuzz/${sources[$t]}" "${objects[@]}" \
        -o "$out/fuzz_$t" -lz -lpthread -ldl -lrt
done

[ "$seconds" -gt 0 ] || exit 0

status=0
mkdir -p "$out/logs"

for t in "${targets[@]}"; do
    mkdir -p "$out/corpus/$t" "$out/findings/$t"
    options=(-timeout=10 -rss_limit_mb=4096 -print_final_stats=1)

    case "$t" in
        state_chunk|rolls_file|settings_file) options+=(-max_len=1048576 -dict="$here/tests/fuzz/xml.dict") ;;
        *)                      options+=(-max_len=65536) ;;
    esac

    if [ -n "${FUZZ_RUNS:-}" ]; then
        options+=(-runs="$FUZZ_RUNS")
        [ -n "${FUZZ_JOBS:-}" ] && options+=(-jobs="$FUZZ_JOBS" -workers="$FUZZ_JOBS")
        echo "== $t: ${FUZZ_JOBS:-1} x $FUZZ_RUNS executions"
    else
        options+=(-max_total_time="$seconds")
        echo "== $t: ${seconds}s"
    fi

    (cd "$out/findings/$t" && UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
        "$out/fuzz_$t" "${options[@]}" "$out/corpus/$t" "$here/tests/fuzz/corpus/$t") \
        > "$out/logs/$t.log" 2>&1 || status=1
    tail -n 12 "$out/logs/$t.log"
done

exit $status
