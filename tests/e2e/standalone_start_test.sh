#!/usr/bin/env bash
# How the standalone program starts where it used to crash, each time with a fresh HOME:
#   - without DISPLAY, and with a DISPLAY that no X server answers: exit status 1, one line on
#     standard error that names DISPLAY, nothing on standard output, nothing written in HOME;
#   - with a ~/.config/ZABO.settings of 200,000 nested elements: the program starts, the file is
#     set aside unchanged as ZABO.settings.bak, the window shows with the message box that tells
#     it, libjack prints nothing although no JACK server runs, and the program quits cleanly and
#     writes a fresh settings file;
#   - on a machine with no sound card and no JACK server (as the test machines are): Space, which
#     starts the preview, opens the message box that says no sound device is open;
#   - quit by SIGINT (Ctrl+C), SIGTERM and SIGHUP after a knob was turned: status 0, and the
#     settings file holds the state with the knob turned, as after the close button; the same with
#     Options > Audio/MIDI Settings open (SIGINT): status 0, the state saved, no crash;
#   - two starts at once beside a refused settings file of 3.8 MB: one sets it aside and says so,
#     the other says nothing and saves its settings when it quits.
#
# Needs a display for the last parts (run under xvfb-run, as scripts/test.sh does), xwininfo
# (x11-utils), xdotool and python3.
set -uo pipefail

program="${1:?usage: standalone_start_test.sh <path to ZABO> <zabo_saved_state_check>}"
state_check="${2:?usage: standalone_start_test.sh <path to ZABO> <zabo_saved_state_check>}"

. "$(dirname "$0")/../support/standalone_window.sh"
require_display_and_xwininfo

scratch="$(mktemp -d)"
pid=""
other_pid=""
trap '[ -n "$pid" ] && kill -KILL "$pid" 2> /dev/null; [ -n "$other_pid" ] && kill -KILL "$other_pid" 2> /dev/null; rm -rf "$scratch"' EXIT
status=0

fail() {
    echo "FAIL: $*" >&2
    status=1
}

# A fresh HOME for a start of the program (its path in $home).
fresh_home() {
    home="$scratch/$1"
    mkdir -p "$home/.config" "$home/runtime"
    chmod 700 "$home/runtime"
}

# Starts the program in $home, its process id in $pid, standard output and error in $scratch/<label>.log.
# SIGHUP is handed over at its default whatever this script got (a run under nohup).
start_zabo() {
    HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_RUNTIME_DIR="$home/runtime" \
        env --default-signal=HUP "$program" > "$scratch/$1.log" 2>&1 &
    pid=$!
}

# Waits up to 15 s until the number of viewable ZABO windows is at least the one given.
wait_for_windows() {
    for _ in $(seq 1 150); do
        [ "$(viewable_windows)" -ge "$1" ] && return 0
        sleep 0.1
    done
    return 1
}

# Whether the process $pid ends within 10 s with status 0; says why not.
quits_cleanly() {
    local label="$1" code
    if ! ends_within "$pid" 10; then
        fail "$label: ZABO did not quit within 10 s"
        kill -KILL "$pid" 2> /dev/null
    fi
    wait "$pid"
    code=$?
    pid=""
    [ "$code" -eq 0 ] || { fail "$label: ZABO quit with status $code"; return 1; }
    if grep -q "AddressSanitizer\|runtime error\|Segmentation\|Aborted" "$scratch/$label.log"; then
        fail "$label: ZABO crashed on its way out:"
        cat "$scratch/$label.log" >&2
        return 1
    fi
    return 0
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

# Quit by a signal: the state is saved as by the close button. The DENSITY knob is turned first
# with the mouse wheel; the editor's panel is 760 x 672 at the bottom of the window, inside a
# border as wide at the bottom as at the sides, and DENSITY's dial is centred at (80, 436) in it.
turn_density_knob() {
    move_to_panel_point "$1" 80 436
    sleep 0.3
    for _ in 1 2 3 4 5 6; do
        xdotool click 4
        sleep 0.05
    done
    sleep 0.3
}

for signal in INT TERM HUP; do
    label="signal-$signal"
    fresh_home "$label"
    start_zabo "$label"

    if ! wait_for_windows 1; then
        fail "$label: ZABO showed no window within 15 s"
        kill -KILL "$pid" 2> /dev/null; wait "$pid" 2> /dev/null; pid=""
        continue
    fi

    turn_density_knob "$(zabo_window_ids | head -n 1)"
    kill "-$signal" "$pid"

    if quits_cleanly "$label"; then
        saved="$("$state_check" "$home/.config/ZABO.settings")"
        if grep -q "^changed: density" <<< "$saved"; then
            echo "$label: quit with status 0, the state saved with the knob turned"
        else
            fail "$label: the settings file does not hold the state with DENSITY turned: $saved"
        fi
    fi
done

# Ctrl+C while Options > Audio/MIDI Settings shows: the box goes before the audio device, the
# state is saved. Options is the button at (8, 6, 60, 18) of the window's title bar; its menu's
# first item opens the box.
label="signal-audio-settings"
fresh_home "$label"
start_zabo "$label"

if wait_for_windows 1; then
    window="$(zabo_window_ids | head -n 1)"
    opened=0
    open_audio_settings "$window" && opened=1

    if [ "$opened" -ne 1 ]; then
        fail "$label: Options > Audio/MIDI Settings did not open; the windows:"
        xwininfo -root -tree | grep -v "has no name" >&2
    fi
    sleep 0.5
    kill -INT "$pid"

    if quits_cleanly "$label"; then
        if "$state_check" "$home/.config/ZABO.settings" > /dev/null; then
            echo "$label: quit with status 0 with the audio settings open, the state saved"
        else
            fail "$label: no state saved"
        fi
    fi
else
    fail "$label: ZABO showed no window within 15 s"
fi

# Two starts at once beside a settings file of 3.8 MB nested too deep: one sets it aside and says
# so in a message box, the other finds it gone and starts as if there had been none, with no box,
# and saves its settings when it quits.
label="two-starts"
fresh_home "$label"
python3 -c 'import sys; n = 540000; sys.stdout.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n" + "<a>" * n + "</a>" * n + "\n</PROPERTIES>\n")' \
    > "$home/.config/ZABO.settings"
cp "$home/.config/ZABO.settings" "$scratch/two-starts.settings"

start_zabo "$label-a"
other_pid=$pid
start_zabo "$label-b"
declare -A log_of=([$other_pid]="$label-a" [$pid]="$label-b")

wait_for_windows 3 || fail "$label: the two windows and one message box did not show within 15 s"
sleep 1                                   # a second box, if any, has shown by now
[ "$(viewable_windows)" -eq 3 ] || fail "$label: $(viewable_windows) windows show, not the two windows and one message box"

# The instance without the box (the one with a single window) quits first: only it can have
# written the settings file then.
box_pid="$(for window in $(zabo_window_ids); do xdotool getwindowpid "$window"; done 2> /dev/null \
           | sort | uniq -c | awk '$1 >= 2 { print $2; exit }')"

if [ "$box_pid" = "$pid" ]; then
    pid=$other_pid
    other_pid=$box_pid
fi

kill -TERM "$pid"
if quits_cleanly "${log_of[$pid]}"; then
    "$state_check" "$home/.config/ZABO.settings" > /dev/null \
        || fail "$label: the instance that found the file gone saved no settings"
fi

pid=$other_pid
other_pid=""
kill -TERM "$pid"
quits_cleanly "${log_of[$pid]}" || true

cmp -s "$scratch/two-starts.settings" "$home/.config/ZABO.settings.bak" \
    || fail "$label: the refused file was not set aside unchanged as ZABO.settings.bak"
[ ! -e "$home/.config/ZABO.settings(2).bak" ] || fail "$label: set aside twice"
[ "$status" -eq 0 ] && echo "$label: one set the file aside and said so, the other started as usual and saved its settings"

[ "$status" -eq 0 ] && echo "ZABO starts, or says why."
exit "$status"
