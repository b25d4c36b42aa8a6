#!/usr/bin/env bash
# The standalone program reads no font folder. Started under strace with JUCE's font folder
# (JUCE_FONT_PATH) set to a folder of font files (links of the system's), it opens none of them,
# nor the folder itself, by the time its window has shown, a tooltip has been asked for over a
# knob, the Options menu of its title bar has opened and, from it, the audio settings (whose
# lists, fields and buttons are JUCE's own): every text there is drawn in the embedded typefaces.
#
# Needs a display (run under xvfb-run, as scripts/test.sh does), strace, xdotool and xwininfo.
set -uo pipefail

program="${1:?usage: standalone_fonts_test.sh <path to ZABO>}"

. "$(dirname "$0")/../support/standalone_window.sh"
require_display_and_xwininfo

for tool in strace xdotool; do
    command -v "$tool" > /dev/null || { echo "$tool is missing (scripts/deps.sh test installs it)." >&2; exit 1; }
done

scratch="$(mktemp -d)"
tracer=""

# On the way out the program goes first (the tracer's child), then the tracer: a tracer that ends
# first would leave the program running.
stop_program() {
    [ -n "$tracer" ] || return 0
    for child in $(pgrep -P "$tracer"); do
        kill -KILL "$child" 2> /dev/null
    done
    kill -KILL "$tracer" 2> /dev/null
}
trap 'stop_program; rm -rf "$scratch"' EXIT
status=0

fail() {
    echo "FAIL: $*" >&2
    status=1
}

# The font folder: links of a few of the system's font files (copies where no link can be made).
fonts="$scratch/fonts"
mkdir -p "$fonts"
find /usr/share/fonts /usr/local/share/fonts \( -name '*.ttf' -o -name '*.otf' \) -type f 2> /dev/null | head -n 8 |
    while read -r file; do
        ln "$file" "$fonts/" 2> /dev/null || cp "$file" "$fonts/"
    done
echo "font folder: $(find "$fonts" -type f | wc -l) font files"

home="$scratch/home"
mkdir -p "$home/.config" "$home/runtime"
chmod 700 "$home/runtime"

# Every file the program and its threads open, by name.
JUCE_FONT_PATH="$fonts" HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_RUNTIME_DIR="$home/runtime" \
    strace -f -qq -e trace=open,openat,openat2 -o "$scratch/trace" "$program" > "$scratch/output.log" 2>&1 &
tracer=$!

window=""
for _ in $(seq 1 300); do                 # up to 30 s: the trace slows the start down
    window="$(zabo_window_ids | head -n 1)"
    [ -n "$window" ] && xwininfo -id "$window" 2> /dev/null | grep -q "IsViewable" && break
    window=""
    kill -0 "$tracer" 2> /dev/null || break
    sleep 0.1
done

if [ -z "$window" ]; then
    echo "ZABO showed no window within 30 s:" >&2
    cat "$scratch/output.log" >&2
    exit 1
fi

pid="$(xdotool getwindowpid "$window")"
echo "window shown"

# A tooltip: the pointer rests on DENSITY's dial, at (80, 436) of the panel.
move_to_panel_point "$window" 80 436
sleep 0.2
xdotool mousemove_relative 1 1
sleep 2

# The Options menu of the title bar, and from it the audio settings.
if open_audio_settings "$window"; then
    echo "Options menu and audio settings shown"
else
    fail "Options > Audio/MIDI Settings did not open"
fi
sleep 1

kill -INT "$pid"
ends_within "$tracer" 20 || fail "ZABO did not quit within 20 s of being asked"
stop_program
wait "$tracer" 2> /dev/null
tracer=""

if ! grep -q 'open' "$scratch/trace"; then
    fail "the trace holds no opened file: strace saw nothing"
elif grep -F "$fonts" "$scratch/trace" > "$scratch/font-opens"; then
    fail "ZABO opened the font folder or its files ($(wc -l < "$scratch/font-opens") times):"
    head -n 5 "$scratch/font-opens" >&2
else
    echo "no file of the font folder opened, nor the folder"
fi

[ "$status" -eq 0 ] && echo "ZABO reads no font folder."
exit "$status"
