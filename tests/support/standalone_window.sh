# Shell helpers of the scripts that start the standalone program on a display (sourced by
# tests/editor/standalone_smoke.sh and tests/e2e/standalone_start_test.sh).

# Stops the script unless a display and xwininfo (x11-utils) are there.
require_display_and_xwininfo() {
    if [ -z "${DISPLAY:-}" ]; then
        echo "No DISPLAY: run under xvfb-run." >&2
        exit 1
    fi

    if ! command -v xwininfo > /dev/null; then
        echo "xwininfo (x11-utils) is missing." >&2
        exit 1
    fi
}

# The ids of the top-level windows named "ZABO", from the tree of windows (JUCE names its windows
# through _NET_WM_NAME, which "xwininfo -name" does not search).
zabo_window_ids() {
    xwininfo -root -tree 2> /dev/null | awk '$2 == "\"ZABO\":" { print $1 }'
}

# Whether the process ends within the given number of seconds (polled every 0.1 s).
ends_within() {
    local pid="$1" seconds="$2"

    for _ in $(seq 1 $((seconds * 10))); do
        kill -0 "$pid" 2> /dev/null || return 0
        sleep 0.1
    done

    ! kill -0 "$pid" 2> /dev/null
}
