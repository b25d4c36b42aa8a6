# Shell helpers of the scripts that start the standalone program on a display (sourced by
# tests/editor/standalone_smoke.sh and tests/e2e/standalone_{start,fonts,quit_during_lookup}_test.sh).
# The pointer helpers need xdotool.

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

# How many of the windows named "ZABO" are viewable (mapped, on screen).
viewable_windows() {
    local count=0
    for window in $(zabo_window_ids); do
        xwininfo -id "$window" 2> /dev/null | grep -q "IsViewable" && count=$((count + 1))
    done
    echo "$count"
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

# Moves the pointer to a point of the editor's 760 x 672 panel, which lies at the bottom of the
# window inside a border as wide at the bottom as at the sides.
move_to_panel_point() {
    local window="$1" x="$2" y="$3" geometry width height border
    geometry="$(xwininfo -id "$window")"
    width="$(awk '/Width:/ { print $2 }' <<< "$geometry")"
    height="$(awk '/Height:/ { print $2 }' <<< "$geometry")"
    border=$(( (width - 760) / 2 ))
    xdotool mousemove --window "$window" $(( border + x )) $(( height - border - 672 + y ))
}

# The id of the popup menu's window ("menu") while one shows.
viewable_menu() {
    local menu
    menu="$(xwininfo -root -tree 2> /dev/null | awk '$2 == "\"menu\":" { print $1; exit }')"
    [ -n "$menu" ] && xwininfo -id "$menu" 2> /dev/null | grep -q "IsViewable" && echo "$menu"
}

# Opens Options > Audio/MIDI Settings of the window given: Options is the button at (8, 6, 60, 18)
# of the title bar, its menu's first item opens the box. A click that a busy machine loses is made
# again (five tries); a menu left open from one is used. Succeeds once the box shows.
open_audio_settings() {
    local window="$1" menu
    for _ in 1 2 3 4 5; do
        menu="$(viewable_menu)"
        if [ -z "$menu" ]; then
            xdotool mousemove --window "$window" 38 16
            sleep 0.3
            xdotool click 1
            for _ in $(seq 1 30); do
                menu="$(viewable_menu)"
                [ -n "$menu" ] && break
                sleep 0.1
            done
        fi
        [ -n "$menu" ] || continue
        sleep 0.3
        xdotool mousemove --window "$menu" 60 14
        sleep 0.3
        xdotool click 1
        for _ in $(seq 1 50); do
            xwininfo -root -tree 2> /dev/null | grep -q '"Audio/MIDI Settings"' && return 0
            sleep 0.1
        done
    done
    return 1
}
