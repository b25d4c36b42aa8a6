#!/usr/bin/env bash
# Installs the Debian 12 packages that are missing for one use:
#
#   scripts/deps.sh run     building and running the two programs (scripts/run.sh)
#   scripts/deps.sh test    that, and what only the tests need (scripts/test.sh; the default)
#   scripts/deps.sh --list run|test     prints the packages, one a line, and installs nothing
#
# A newcomer who only wants to play with ZABO gets the compiler, the JUCE packages and the
# libraries the programs link; GoogleTest, the virtual display, the JACK server, xdotool, the GTK
# and Qt bindings of the end-to-end tests and fonts with Greek, Hebrew, Arabic and Japanese
# letters (for the tests of letters the embedded fonts lack) come with the tests.
set -euo pipefail

run_packages=(
    build-essential cmake ninja-build pkg-config
    juce-modules-source juce-tools
    libfreetype-dev libfontconfig-dev libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev
    libasound2-dev libflac-dev libvorbis-dev libogg-dev libpng-dev libjpeg-dev zlib1g-dev
    libjack-jackd2-dev
)

test_only_packages=(
    libgtest-dev xvfb xauth x11-utils
    jackd2 xdotool strace fonts-dejavu-core fonts-vlgothic
    python3-gi gir1.2-gtk-3.0 python3-pyqt5
)

list_only=false
if [ "${1:-}" = "--list" ]; then
    list_only=true
    shift
fi

case "${1:-test}" in
    run)  packages=("${run_packages[@]}") ;;
    test) packages=("${run_packages[@]}" "${test_only_packages[@]}") ;;
    *)    echo "usage: scripts/deps.sh [--list] [run|test]" >&2; exit 2 ;;
esac

if $list_only; then
    printf '%s\n' "${packages[@]}"
    exit 0
fi

# One query for all of them: every start of scripts/run.sh passes here.
declare -A installed=()
while read -r name; do
    installed[$name]=1
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2> /dev/null |
    awk '$2 == "install" && $3 == "ok" && $4 == "installed" { print $1 }')

missing=()
for p in "${packages[@]}"; do
    [ -n "${installed[$p]:-}" ] || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
    sudo_cmd=()
    if [ "$(id -u)" -ne 0 ]; then
        # A minimal Debian has no sudo: say what to do rather than "sudo: command not found".
        if ! command -v sudo > /dev/null; then
            echo "Missing: ${missing[*]}" >&2
            echo "Installing them needs root or sudo, which is not installed: as root, install it and add" >&2
            echo "yourself to the group sudo (README.md, Quick start), log in again, and run this again." >&2
            exit 1
        fi
        sudo_cmd=(sudo)
    fi
    echo "Installing: ${missing[*]}"
    # sudo resets the environment, so the front end is passed on through env. jackd2 asks whether
    # to raise the realtime limits of the audio group; the answer is no (the tests run their JACK
    # server without realtime), given up front so that no question is ever shown.
    apt_env=(env DEBIAN_FRONTEND=noninteractive)
    if [[ " ${missing[*]} " == *" jackd2 "* ]]; then
        echo "jackd2 jackd/tweak_rt_limits boolean false" | "${sudo_cmd[@]}" debconf-set-selections
    fi
    "${sudo_cmd[@]}" "${apt_env[@]}" apt-get update -qq
    "${sudo_cmd[@]}" "${apt_env[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" < /dev/null
fi
