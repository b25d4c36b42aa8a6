#!/usr/bin/env bash
# End-to-end test of the standalone program on a real JACK server.
#
#   jack_preview_test.sh <ZABO> <zabo_jack_recorder> <zabo_close_window> <zabo_preview_recording_check>
#
# 1. Starts jackd with its dummy back-end (44.1 kHz, 512-frame periods, no realtime) under a
#    private server name, so that a user's own server is never touched. The server runs in
#    synchronous mode: on a busy machine a late cycle then delays the dummy clock instead of
#    losing a period of the program's output (it still counts as an xrun).
# 2. Starts ZABO with a fresh HOME whose saved audio settings choose the JACK device, waits for its
#    window, and records its two output ports with zabo_jack_recorder.
# 3. Plays the way a user does: Space starts the preview right after the window shows, Space stops
#    it, a click on DRUMS, Space and Space again. The recorder notes a marker before each step.
#    After each key the script waits for what the key should do, as the recorder hears it: for the
#    sound to start and play long enough to check, or for a silence longer than a pass of the line.
#    A busy machine may take a second or more to bring a key to the program, so each wait allows
#    20 s (limit, below); a preview that never starts or never stops fails it.
# 4. Closes the window (the standalone wrapper then saves its state), stops the recorder and the
#    server, and lets zabo_preview_recording_check compare the recording with the saved line.
#
# Every process it starts is ended on the way out, by its process id. Needs a display (run under
# xvfb-run, as scripts/test.sh does), jackd (jackd2), xdotool and xwininfo (x11-utils).
set -uo pipefail

zabo="${1:?usage: jack_preview_test.sh <ZABO> <recorder> <close-window> <checker>}"
recorder="${2:?}"
closer="${3:?}"
checker="${4:?}"

rate=44100
period=512
limit=20                                  # seconds a key may take to start or stop the sound

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

[ -n "${DISPLAY:-}" ] || fail "no DISPLAY: run under xvfb-run"
for tool in jackd jack_wait xdotool xwininfo; do
    command -v "$tool" > /dev/null || fail "$tool is missing (scripts/deps.sh test installs it)"
done

scratch="$(mktemp -d)"
jackd_pid=""
zabo_pid=""
recorder_pid=""
atoms_pid=""

stop_process() {                          # pid, signal, seconds to wait before SIGKILL
    local pid="$1" signal="$2" seconds="$3"
    [ -n "$pid" ] || return 0
    kill -0 "$pid" 2> /dev/null || return 0
    kill "-$signal" "$pid" 2> /dev/null
    for _ in $(seq 1 $((seconds * 10))); do
        kill -0 "$pid" 2> /dev/null || return 0
        sleep 0.1
    done
    kill -KILL "$pid" 2> /dev/null
}

cleanup() {
    stop_process "$zabo_pid" KILL 1
    stop_process "$recorder_pid" KILL 1
    stop_process "$atoms_pid" KILL 1
    stop_process "$jackd_pid" INT 5
    wait 2> /dev/null
    if [ "${keep_scratch:-0}" = 1 ]; then
        echo "Files kept in $scratch"
    else
        rm -rf "$scratch"
    fi
}
trap cleanup EXIT
trap 'exit 1' INT TERM

show_logs() {
    for log in jackd zabo recorder; do
        [ -s "$scratch/$log.log" ] && { echo "--- $log.log"; tail -n 20 "$scratch/$log.log"; }
    done
}

started=$SECONDS
server="zabo-e2e-$$-$RANDOM"
export JACK_DEFAULT_SERVER="$server"
export JACK_NO_AUDIO_RESERVATION=1       # never ask D-Bus for a real sound card
export JACK_NO_START_SERVER=1            # a client never starts a server of its own

jackd --no-realtime --sync --timeout 2000 --name "$server" -d dummy -r "$rate" -p "$period" > "$scratch/jackd.log" 2>&1 &
jackd_pid=$!

if ! jack_wait --server "$server" --wait --timeout 10 > /dev/null 2>&1; then
    show_logs
    fail "the JACK server did not start"
fi

# A fresh HOME whose saved audio settings choose JACK, as the audio settings of the Options menu
# would save them: the server's playback ports ("system") and both output channels.
home="$scratch/home"
mkdir -p "$home/.config" "$home/runtime"
chmod 700 "$home/runtime"
cat > "$home/.config/ZABO.settings" << EOF
<?xml version="1.0" encoding="UTF-8"?>

<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName=""
                 audioDeviceRate="$rate" audioDeviceBufferSize="$period" audioDeviceOutChans="11"/>
  </VALUE>
</PROPERTIES>
EOF

# So that the window can be closed as a window manager closes it (see zabo_close_window). It stays
# connected until ZABO's window is shown.
"$closer" --intern-atoms > "$scratch/atoms.log" 2>&1 &
atoms_pid=$!
for _ in $(seq 1 50); do
    grep -q "^interned" "$scratch/atoms.log" 2> /dev/null && break
    sleep 0.1
done
grep -q "^interned" "$scratch/atoms.log" || fail "cannot reach the display"

HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_RUNTIME_DIR="$home/runtime" \
    "$zabo" > "$scratch/zabo.log" 2>&1 &
zabo_pid=$!

window=""
for _ in $(seq 1 300); do                 # up to 30 s
    window="$(xwininfo -root -tree 2> /dev/null | awk '$2 == "\"ZABO\":" { print $1; exit }')"
    if [ -n "$window" ] && xwininfo -id "$window" 2> /dev/null | grep -q "IsViewable"; then
        break
    fi
    window=""
    kill -0 "$zabo_pid" 2> /dev/null || { show_logs; fail "ZABO ended before showing its window"; }
    sleep 0.1
done
[ -n "$window" ] || { show_logs; fail "ZABO showed no window within 30 s"; }
stop_process "$atoms_pid" TERM 2
atoms_pid=""

# The recorder waits for ZABO's JACK ports, which exist only when ZABO opened the JACK device.
"$recorder" "$scratch/recording.wav" "$scratch/markers.txt" "$scratch/status.txt" ZABO:out_1 ZABO:out_2 \
    > "$scratch/recorder.log" 2>&1 &
recorder_pid=$!

for _ in $(seq 1 250); do                 # up to 25 s
    grep -q "^recording" "$scratch/recorder.log" 2> /dev/null && break
    kill -0 "$recorder_pid" 2> /dev/null || { show_logs; fail "ZABO's JACK output ports could not be recorded"; }
    sleep 0.1
done
grep -q "^recording" "$scratch/recorder.log" || { show_logs; fail "the recorder did not start"; }

marks=0
mark() {
    kill -USR1 "$recorder_pid"
    marks=$((marks + 1))
}

# The recorder's status (see zabo_jack_recorder): frames recorded, markers noted, the first sound
# since the latest marker (-1: none yet) and the frame after the last sound. False until the
# recorder has noted every marker sent.
heard() {
    local line
    line="$(cat "$scratch/status.txt" 2> /dev/null)" || return 1
    read -r _ frames _ noted _ sound _ sound_end <<< "$line"
    [ "${noted:-0}" -eq "$marks" ]
}

# wait_for_sound <what> <ms>: until the sound has started since the latest marker and played for
# <ms> milliseconds of the recording.
wait_for_sound() {
    local what="$1" wanted=$(( $2 * rate / 1000 )) deadline=$(( SECONDS + limit + $2 / 1000 ))
    while [ "$SECONDS" -le "$deadline" ]; do
        kill -0 "$recorder_pid" 2> /dev/null || { show_logs; fail "the recorder ended"; }
        if heard && [ "$sound" -ge 0 ] && [ $((frames - sound)) -ge "$wanted" ]; then
            return 0
        fi
        sleep 0.05
    done
    show_logs
    heard && [ "$sound" -ge 0 ] && fail "$what: the sound started but the recording did not go on for $2 ms"
    fail "$what: no sound within $limit s of the key"
}

# wait_for_silence <what> <ms>: until the recording has been silent for <ms> milliseconds.
wait_for_silence() {
    local what="$1" wanted=$(( $2 * rate / 1000 )) deadline=$(( SECONDS + limit + $2 / 1000 ))
    while [ "$SECONDS" -le "$deadline" ]; do
        kill -0 "$recorder_pid" 2> /dev/null || { show_logs; fail "the recorder ended"; }
        if heard && [ $((frames - sound_end)) -ge "$wanted" ]; then
            return 0
        fi
        sleep 0.05
    done
    show_logs
    fail "$what: the sound did not stop within $limit s of the key"
}

# The editor's panel is 760 x 672 at the bottom of the window, inside a border as wide at the
# bottom as at the sides; DRUMS is the button at (460, 316, 96, 54) of the panel.
geometry="$(xwininfo -id "$window")"
width="$(awk '/Width:/ { print $2 }' <<< "$geometry")"
height="$(awk '/Height:/ { print $2 }' <<< "$geometry")"
border=$(( (width - 760) / 2 ))
panel_y=$(( height - border - 672 ))
drums_x=$(( border + 460 + 48 ))
buttons_y=$(( panel_y + 316 + 27 ))

# The keys go to the window that has the focus: it must be ZABO's before the first one is sent.
has_focus() {                             # xwininfo writes the id in hex, xdotool in decimal
    [ "$(xdotool getwindowfocus 2> /dev/null)" = "$((window))" ]
}
for _ in $(seq 1 60); do                  # up to 30 s
    timeout 0.5 xdotool windowfocus --sync "$window" > /dev/null 2>&1
    has_focus && break
done
has_focus || { show_logs; fail "ZABO's window did not get the focus within 30 s"; }
sleep 0.5

# Space starts the first run as soon as the window has the focus, with no click in the panel
# first; a click on DRUMS and Space do the rest. The pointer rests over the window first, as a
# user's does: JUCE 7.0.5 on X11 loses the first key press that reaches a window the pointer has
# never entered (whichever key it is; one more key press, or the pointer over the window, and
# every key arrives).
#
# A fresh state's line is two bars long (3.81 s at 126 BPM). The first run plays it twice; the
# second, with the drums, for two bars. A stop counts once the recording has been silent for 4 s,
# longer than any rest of a line that is still playing (the checker confirms it against the line).
xdotool mousemove --window "$window" 20 20
sleep 0.3
mark; xdotool key space                   # preview on
wait_for_sound "the first start" 8000
mark; xdotool key space                   # preview off
wait_for_silence "the first stop" 4000
mark; xdotool mousemove --window "$window" "$drums_x" "$buttons_y" click 1
sleep 0.3
mark; xdotool key space                   # preview on with the drums
wait_for_sound "the second start" 4000
mark; xdotool key space                   # preview off
wait_for_silence "the second stop" 4000
mark

# Closing the window makes the standalone wrapper save the state that the checker reads.
"$closer" "$window" || fail "cannot ask ZABO's window to close"

for _ in $(seq 1 300); do                 # up to 30 s
    kill -0 "$zabo_pid" 2> /dev/null || break
    sleep 0.1
done
kill -0 "$zabo_pid" 2> /dev/null && { show_logs; fail "ZABO did not quit within 30 s of its window being closed"; }
wait "$zabo_pid"
status=$?
zabo_pid=""
[ "$status" -eq 0 ] || { show_logs; fail "ZABO quit with status $status"; }

stop_process "$recorder_pid" INT 10
wait "$recorder_pid"
status=$?
recorder_pid=""
[ "$status" -eq 0 ] || { show_logs; fail "the recorder failed"; }

stop_process "$jackd_pid" INT 5
jackd_pid=""

HOME="$home" "$checker" "$home/.config/ZABO.settings" "$scratch/recording.wav" "$scratch/markers.txt" "$period"
status=$?

echo "The test took $((SECONDS - started)) s."
if [ "$status" -ne 0 ]; then
    keep_scratch="${ZABO_E2E_KEEP:-0}"
    show_logs
    exit 1
fi
