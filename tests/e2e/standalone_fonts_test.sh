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
pid=""
trap '[ -n "$pid" ] && kill -KILL "$pid" 2> /dev/null; rm -rf "$scratch"' EXIT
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

# A tooltip: the pointer rests on DENSITY's dial, at (80, 436) of the 760 x 672 panel at the bottom
# of the window, inside a border as wide at the bottom as at the sides.
geometry="$(xwininfo -id "$window")"
width="$(awk '/Width:/ { print $2 }' <<< "$geometry")"
height="$(awk '/Height:/ { print $2 }' <<< "$geometry")"
border=$(( (width - 760) / 2 ))
xdotool mousemove --window "$window" $(( border + 80 )) $(( height - border - 672 + 436 ))
sleep 0.2
xdotool mousemove_relative 1 1
sleep 2

# The Options menu (the button at (8, 6, 60, 18) of the title bar), then its first item, the
# audio settings. A click that a busy machine loses is made again.
viewable_menu() {
    local menu
    menu="$(xwininfo -root -tree 2> /dev/null | awk '$2 == "\"menu\":" { print $1; exit }')"
    [ -n "$menu" ] && xwininfo -id "$menu" 2> /dev/null | grep -q "IsViewable" && echo "$menu"
}

menu_shown=0
settings_shown=0
for _ in 1 2 3 4 5; do
    menu="$(viewable_menu)"
    if [ -z "$menu" ]; then
        xdotool mousemove --window "$window" 38 16
        sleep 0.3
        xdotool click 1
        for _ in $(seq 1 50); do
            menu="$(viewable_menu)"
            [ -n "$menu" ] && break
            sleep 0.1
        done
    fi
    [ -n "$menu" ] || continue
    menu_shown=1
    sleep 0.5
    xdotool mousemove --window "$menu" 60 14
    sleep 0.3
    xdotool click 1
    for _ in $(seq 1 80); do
        xwininfo -root -tree 2> /dev/null | grep -q '"Audio/MIDI Settings"' && { settings_shown=1; break; }
        sleep 0.1
    done
    [ "$settings_shown" -eq 1 ] && break
done

[ "$menu_shown" -eq 1 ] && echo "Options menu shown" || fail "the Options menu did not open"
[ "$settings_shown" -eq 1 ] && echo "audio settings shown" || fail "the audio settings did not open"
sleep 1

kill -INT "$pid"
ends_within "$tracer" 20 || fail "ZABO did not quit within 20 s of being asked"
wait "$tracer" 2> /dev/null
pid=""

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
