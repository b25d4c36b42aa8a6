#!/usr/bin/env bash
# How the standalone program starts where it used to crash, each time with a fresh HOME:
#   - without DISPLAY, and with a DISPLAY that no X server answers: exit status 1, one line on
#     standard error that names DISPLAY, nothing on standard output, nothing written in HOME;
#   - with a ~/.config/ZABO.settings of 200,000 nested elements: the program starts, the file is
#     set aside unchanged as ZABO.settings.bak, the window shows with the message box that tells
#     it, libjack prints nothing although no JACK server runs, and the program quits cleanly and
#     writes a fresh settings file;
#   - on a machine with no sound card and no JACK server (as the test machines are): Space, which
#     starts the preview, opens the message box that says no sound device is open.
#
# Needs a display for the last parts (run under xvfb-run, as scripts/test.sh does), xwininfo
# (x11-utils), xdotool and python3.
set -uo pipefail

program="${1:?usage: standalone_start_test.sh <path to ZABO>}"

. "$(dirname "$0")/../support/standalone_window.sh"
require_display_and_xwininfo

scratch="$(mktemp -d)"
pid=""
trap '[ -n "$pid" ] && kill -KILL "$pid" 2> /dev/null; rm -rf "$scratch"' EXIT
status=0

fail() {
    echo "FAIL: $*" >&2
    status=1
}

# No display: the program is started with these environment changes (env's own arguments).
check_without_display() {
    local label="$1"
    shift
    local home="$scratch/$label"
    mkdir -p "$home"

    env "$@" HOME="$home" XDG_CONFIG_HOME="$home/.config" timeout 20 "$program" \
        > "$scratch/$label.out" 2> "$scratch/$label.err"
    local code=$?

    [ "$code" -eq 1 ] || fail "$label: exit status $code, not 1"
    [ "$(wc -l < "$scratch/$label.err")" -eq 1 ] || fail "$label: $(wc -l < "$scratch/$label.err") lines on standard error"
    grep -q "no X display could be opened.*DISPLAY" "$scratch/$label.err" \
        || fail "$label: standard error does not say that no X display could be opened, naming DISPLAY"
    [ ! -s "$scratch/$label.out" ] || fail "$label: standard output is not empty"
    [ -z "$(find "$home" -mindepth 1)" ] || fail "$label: wrote $(find "$home" -mindepth 1 | head -3)"
    echo "$label: $(cat "$scratch/$label.err") (status $code)"
}

check_without_display no-display -u DISPLAY

# A display number that no X server serves here.
number=4242
while [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ]; do
    number=$((number + 1))
done
check_without_display unopenable-display DISPLAY=":$number"

# A settings file of 200,000 nested elements, which JUCE's reader used to recurse into.
home="$scratch/deep"
mkdir -p "$home/.config" "$home/runtime"
chmod 700 "$home/runtime"
python3 -c 'import sys; n = 200000; sys.stdout.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n" + "<a>" * n + "</a>" * n + "\n</PROPERTIES>\n")' \
    > "$home/.config/ZABO.settings"
cp "$home/.config/ZABO.settings" "$scratch/deep.settings"

HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_RUNTIME_DIR="$home/runtime" \
    "$program" > "$scratch/deep.log" 2>&1 &
pid=$!

viewable=0
for _ in $(seq 1 150); do                 # up to 15 s
    viewable=0
    for window in $(zabo_window_ids); do     # the window, and the message box once it shows
        xwininfo -id "$window" 2> /dev/null | grep -q "IsViewable" && viewable=$((viewable + 1))
    done

    [ "$viewable" -ge 2 ] && break

    if ! kill -0 "$pid" 2> /dev/null; then
        fail "ZABO ended before showing its window"
        cat "$scratch/deep.log" >&2
        exit 1
    fi

    sleep 0.1
done

[ "$viewable" -ge 1 ] || fail "ZABO showed no window within 15 s"
[ "$viewable" -ge 2 ] || fail "ZABO showed no message box beside its window"

if cmp -s "$scratch/deep.settings" "$home/.config/ZABO.settings.bak"; then
    echo "deep settings: set aside as ZABO.settings.bak, window and message box shown"
else
    fail "the deep settings file was not set aside unchanged as ZABO.settings.bak"
fi

if grep -qi "jack" "$scratch/deep.log"; then
    fail "libjack printed:"
    cat "$scratch/deep.log" >&2
fi

kill -INT "$pid"

if ! ends_within "$pid" 10; then
    fail "ZABO did not quit within 10 s of being asked"
    exit 1
fi

wait "$pid"
code=$?
pid=""

[ "$code" -eq 0 ] || fail "ZABO quit with status $code"
grep -q "<PROPERTIES>" "$home/.config/ZABO.settings" 2> /dev/null \
    || fail "ZABO wrote no fresh settings file when it quit"

# No sound device: Space asks for the preview and is told why it cannot play. JACK is pointed at a
# server name that nothing serves; a machine with a sound card skips this part.
if compgen -G "/dev/snd/pcmC*" > /dev/null; then
    echo "no sound device: skipped, this machine has a sound card"
else
    home="$scratch/silent"
    mkdir -p "$home/.config" "$home/runtime"
    chmod 700 "$home/runtime"

    HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_RUNTIME_DIR="$home/runtime" \
        JACK_DEFAULT_SERVER="zabo-none-$$" "$program" > "$scratch/silent.log" 2>&1 &
    pid=$!

    viewable_windows() {
        local count=0
        for window in $(zabo_window_ids); do
            xwininfo -id "$window" 2> /dev/null | grep -q "IsViewable" && count=$((count + 1))
        done
        echo "$count"
    }

    for _ in $(seq 1 150); do
        [ "$(viewable_windows)" -ge 1 ] && break
        sleep 0.1
    done

    window="$(zabo_window_ids | head -n 1)"
    [ "$(viewable_windows)" -eq 1 ] || fail "no sound device: the window did not show alone"

    # The pointer rests over the window first: JUCE 7.0.5 on X11 loses the first key press that
    # reaches a window the pointer has never entered. A press that a busy machine delivers before
    # the window has the focus is lost too, so Space is pressed again (up to five times) while no
    # box shows; once one shows it holds the keys.
    shown=0
    for _ in 1 2 3 4 5; do
        timeout 5 xdotool windowfocus --sync "$window" || true
        xdotool mousemove --window "$window" 20 20
        sleep 0.3
        xdotool key space

        for _ in $(seq 1 20); do
            [ "$(viewable_windows)" -ge 2 ] && { shown=1; break; }
            sleep 0.1
        done

        [ "$shown" -eq 1 ] && break
    done

    if [ "$shown" -eq 1 ]; then
        echo "no sound device: Space opened the message box"
    else
        fail "no sound device: Space opened no message box"
    fi

    kill -INT "$pid"
    ends_within "$pid" 10 || fail "ZABO did not quit within 10 s of being asked"
    kill -KILL "$pid" 2> /dev/null
    wait "$pid" 2> /dev/null
    pid=""
fi

[ "$status" -eq 0 ] && echo "ZABO starts, or says why."
exit "$status"
