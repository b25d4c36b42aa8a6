#!/usr/bin/env bash
# The standalone program quits at once while fontconfig has not answered. Its HOME is a folder with
# a Greek name and its settings file cannot be read, so the message box that says so shows a path
# in Greek letters, which the embedded faces lack; fontconfig is given a font folder whose one font
# file is a FIFO and a cache folder of its own, so the lookup of those letters finds no cache and
# stays in its scan until the test opens the FIFO (a stale cache held at will). Asked to quit by
# SIGTERM and by SIGINT while the lookup is held, the program ends within 5 s (it used to wait for
# the lookup) with status 0, having written its settings with its state.
#
# Needs a display (run under xvfb-run, as scripts/test.sh does) and xwininfo (x11-utils).
set -uo pipefail

program="${1:?usage: standalone_quit_during_lookup_test.sh <path to ZABO> <zabo_saved_state_check>}"
state_check="${2:?usage: standalone_quit_during_lookup_test.sh <path to ZABO> <zabo_saved_state_check>}"

. "$(dirname "$0")/../support/standalone_window.sh"
require_display_and_xwininfo

scratch="$(mktemp -d)"
pid=""
fifo=""

# Lets a lookup held in the FIFO go on, and every later scan pass it: opened read-write (which never
# blocks) the FIFO wakes its readers, an empty file takes its name, and closing it ends what they read.
release_hold() {
    [ -n "$fifo" ] && [ -p "$fifo" ] || return 0
    exec 3<> "$fifo"
    : > "$scratch/empty.ttf"
    mv -f "$scratch/empty.ttf" "$fifo"
    exec 3>&-
}

trap '[ -n "$pid" ] && kill -KILL "$pid" 2> /dev/null; release_hold; rm -rf "$scratch"' EXIT
status=0

fail() {
    echo "FAIL: $*" >&2
    status=1
}

# Whether a thread of the process waits in the opening of a FIFO (the kernel's wait_for_partner).
waits_for_fifo() {
    grep -qx "wait_for_partner" /proc/"$1"/task/*/wchan 2> /dev/null
}

for signal in TERM INT; do
    label="quit-$signal"
    folder="$scratch/$label"
    mkdir -p "$folder/fonts"
    fifo="$folder/fonts/held.ttf"
    mkfifo "$fifo"
    cat > "$folder/fonts.conf" << EOF
<?xml version="1.0"?>
<fontconfig>
  <dir>$folder/fonts</dir>
  <cachedir>$folder/cache</cachedir>
</fontconfig>
EOF

    home="$folder/Ελληνικά"
    mkdir -p "$home/.config" "$home/runtime"
    chmod 700 "$home/runtime"
    echo "not a settings file" > "$home/.config/ZABO.settings"

    FONTCONFIG_FILE="$folder/fonts.conf" HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_RUNTIME_DIR="$home/runtime" \
        "$program" > "$scratch/$label.log" 2>&1 &
    pid=$!

    held=0
    for _ in $(seq 1 200); do                 # up to 20 s: the window, the box, the lookup
        if [ "$(viewable_windows)" -ge 2 ] && waits_for_fifo "$pid"; then
            held=1
            break
        fi
        kill -0 "$pid" 2> /dev/null || break
        sleep 0.1
    done

    if [ "$held" -ne 1 ]; then
        fail "$label: the window and the message box did not show with the lookup held ($(viewable_windows) windows)"
        cat "$scratch/$label.log" >&2
        release_hold
        kill -KILL "$pid" 2> /dev/null; wait "$pid" 2> /dev/null; pid=""
        continue
    fi

    started=$(date +%s%N)
    kill "-$signal" "$pid"
    ended=0
    ends_within "$pid" 5 && ended=1
    took=$(( ($(date +%s%N) - started) / 1000000 ))

    # A program still waiting for the lookup ends once it is let go.
    release_hold
    if [ "$ended" -ne 1 ]; then
        fail "$label: ZABO did not quit within 5 s of being asked while the lookup was held"
        ends_within "$pid" 20 || kill -KILL "$pid" 2> /dev/null
    fi

    wait "$pid"
    code=$?
    pid=""

    [ "$code" -eq 0 ] || fail "$label: ZABO quit with status $code"
    if grep -q "Segmentation\|Aborted\|terminate called" "$scratch/$label.log"; then
        fail "$label: ZABO crashed on its way out:"
        cat "$scratch/$label.log" >&2
    fi
    "$state_check" "$home/.config/ZABO.settings" > /dev/null || fail "$label: no state saved"
    [ "$ended" -eq 1 ] && echo "$label: quit in $took ms with the lookup held, status $code"
done

[ "$status" -eq 0 ] && echo "ZABO quits at once while fontconfig has not answered."
exit "$status"
