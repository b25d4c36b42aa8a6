#!/usr/bin/env bash
# Smoke test of the standalone program: with a fresh HOME (so neither the user's saved rolls nor
# the wrapper's settings are touched) it must show its window "ZABO" within a few seconds, and
# quit cleanly (exit status 0) within a few seconds of being asked to.
#
# It is asked with SIGINT, which the program treats as its close button (SIGTERM and SIGHUP too):
# it saves its state and settings, closes its window and quits.
#
# Needs a display (run under xvfb-run, as scripts/test.sh does) and xwininfo (x11-utils).
set -uo pipefail

program="${1:?usage: standalone_smoke.sh <path to ZABO>}"

. "$(dirname "$0")/../support/standalone_window.sh"
require_display_and_xwininfo

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/.config" "$scratch/runtime"
chmod 700 "$scratch/runtime"

HOME="$scratch" XDG_CONFIG_HOME="$scratch/.config" XDG_RUNTIME_DIR="$scratch/runtime" \
    "$program" > "$scratch/output.log" 2>&1 &
pid=$!

shown=0
window=""
for _ in $(seq 1 100); do                 # up to 10 s
    window="$(zabo_window_ids | head -n 1)"

    if [ -n "$window" ] && xwininfo -id "$window" 2> /dev/null | grep -q "IsViewable"; then
        shown=1
        break
    fi

    if ! kill -0 "$pid" 2> /dev/null; then
        echo "ZABO ended before showing its window:" >&2
        cat "$scratch/output.log" >&2
        exit 1
    fi

    sleep 0.1
done

if [ "$shown" -ne 1 ]; then
    echo "ZABO showed no window within 10 s." >&2
    kill -KILL "$pid" 2> /dev/null
    cat "$scratch/output.log" >&2
    exit 1
fi

echo "ZABO's window is shown:"
xwininfo -id "$window" | grep -E "Width|Height|Map State"

kill -INT "$pid"

if ! ends_within "$pid" 10; then
    echo "ZABO did not quit within 10 s of being asked." >&2
    kill -KILL "$pid" 2> /dev/null
    exit 1
fi

wait "$pid"
status=$?

if [ "$status" -ne 0 ]; then
    echo "ZABO quit with status $status:" >&2
    cat "$scratch/output.log" >&2
    exit 1
fi

echo "ZABO quit cleanly."
