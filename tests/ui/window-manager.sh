#!/usr/bin/env bash
# window-manager.sh start|stop STATE: a display of its own (Xvfb) with a window manager
# (openbox) on it, for the GUI tests that need one: resize hints, maximising, the keyboard
# focus of real input. STATE.display then names the display; the tests read it from there.
# The other GUI tests keep the window-manager-less display they were written for.
set -euo pipefail
action=$1
state=$2

case $action in
start)
    "$0" stop "$state"
    # Each in its own session and without the test's output, so that ctest does not wait
    # for them.
    exec 3>"$state.fd"
    setsid Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp </dev/null >/dev/null 2>&1 &
    echo $! >"$state.xvfb"
    exec 3>&-
    for _ in $(seq 1 200); do
        [ -s "$state.fd" ] && break
        sleep 0.05
    done
    if [ ! -s "$state.fd" ]; then
        echo "window-manager.sh: Xvfb did not start" >&2
        exit 1
    fi
    display=":$(tr -d '[:space:]' <"$state.fd")"
    DISPLAY=$display setsid openbox --sm-disable </dev/null >/dev/null 2>&1 &
    echo $! >"$state.wm"
    for _ in $(seq 1 200); do
        if DISPLAY=$display xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
            echo "$display" >"$state.display"
            exit 0
        fi
        sleep 0.05
    done
    echo "window-manager.sh: openbox did not start on $display" >&2
    exit 1
    ;;
stop)
    for part in wm xvfb; do
        if [ -s "$state.$part" ]; then
            kill "$(cat "$state.$part")" 2>/dev/null || true
        fi
        rm -f "$state.$part"
    done
    rm -f "$state.fd" "$state.display"
    ;;
*)
    echo "usage: window-manager.sh start|stop STATE" >&2
    exit 2
    ;;
esac
