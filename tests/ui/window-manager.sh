#!/usr/bin/env bash
# window-manager.sh start|stop STATEFILE: runs a window manager (openbox) on $DISPLAY for the
# GUI tests that need one (resize hints, maximising, keyboard focus), and stops it again.
# A window manager that is already running is left alone and used.
set -euo pipefail
action=$1
state=$2

wm_running() {
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}

case $action in
start)
    rm -f "$state"
    if wm_running; then
        exit 0
    fi
    # Its own session and no terminal, so that nothing of it holds the test's output open.
    setsid openbox --sm-disable </dev/null >/dev/null 2>&1 &
    echo $! >"$state"
    for _ in $(seq 1 200); do
        if wm_running; then
            exit 0
        fi
        sleep 0.05
    done
    echo "window-manager.sh: openbox did not start on $DISPLAY" >&2
    exit 1
    ;;
stop)
    if [ -s "$state" ]; then
        kill "$(cat "$state")" 2>/dev/null || true
        rm -f "$state"
    fi
    ;;
*)
    echo "usage: window-manager.sh start|stop STATEFILE" >&2
    exit 2
    ;;
esac
