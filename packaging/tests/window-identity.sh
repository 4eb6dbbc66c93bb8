#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A desktop knows a running window as its desktop entry's by two names: on
# X11 the class in the window's WM_CLASS, which must be the entry's
# StartupWMClass; on Wayland the application id, which must be the entry's
# file name without ".desktop". The program is started under the virtual
# display of xvfb-run, then under weston's headless compositor, and the
# names its window announces are compared with the entry.
# Usage: window-identity.sh <program> <desktop entry>   (run inside xvfb-run)
set -u
PROGRAM=$1
ENTRY=$2
WORK=$(mktemp -d)
export HOME=$WORK/home
export XDG_CONFIG_HOME=$HOME/.config
export LXREG_MACHINE_DIR=$WORK/machine
export XDG_RUNTIME_DIR=$WORK/runtime
export LANGUAGE=en LANG=C.UTF-8 LC_ALL=
mkdir -p "$XDG_CONFIG_HOME" "$LXREG_MACHINE_DIR" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
X11_DISPLAY=${DISPLAY:-}
unset WAYLAND_DISPLAY QT_QPA_PLATFORM
PID=
COMPOSITOR=
cleanup() {
    [ -n "$PID" ] && kill "$PID" 2>/dev/null && wait "$PID" 2>/dev/null
    [ -n "$COMPOSITOR" ] && kill "$COMPOSITOR" 2>/dev/null && wait "$COMPOSITOR" 2>/dev/null
    rm -rf "$WORK"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

[ -n "$X11_DISPLAY" ] || fail "no X display: run inside xvfb-run"
NAME=$(basename "$PROGRAM")
CLASS=$(sed -n 's/^StartupWMClass=//p' "$ENTRY")
[ -n "$CLASS" ] || fail "$ENTRY has no StartupWMClass"
APP_ID=$(basename "$ENTRY" .desktop)

# X11: the class is the second string of WM_CLASS.
"$PROGRAM" >"$WORK/x11.log" 2>&1 &
PID=$!
# One connection waits for the window (--sync): a client that leaves the
# virtual display while the program connects can make the server drop the
# program's new connection, so the wait must not come and go.
WID=$(timeout 20 xdotool search --sync --onlyvisible --pid "$PID" 2>/dev/null | head -1)
kill -0 "$PID" 2>/dev/null || fail "$NAME ended under X11: $(cat "$WORK/x11.log")"
[ -n "$WID" ] || fail "$NAME showed no window under X11"
WM_CLASS=$(xprop -id "$WID" WM_CLASS)
X11_CLASS=$(echo "$WM_CLASS" | sed -n 's/^WM_CLASS(STRING) = "[^"]*", "\([^"]*\)"$/\1/p')
[ "$X11_CLASS" = "$CLASS" ] || fail "$NAME: $WM_CLASS, but $ENTRY says StartupWMClass=$CLASS"
kill "$PID"
wait "$PID" 2>/dev/null
PID=

# Wayland: WAYLAND_DEBUG logs the requests, set_app_id among them.
weston --backend=headless-backend.so --socket=identity-test --idle-time=0 >"$WORK/weston.log" 2>&1 &
COMPOSITOR=$!
for _ in $(seq 1 200); do
    [ -S "$XDG_RUNTIME_DIR/identity-test" ] && break
    kill -0 "$COMPOSITOR" 2>/dev/null || fail "weston did not start: $(cat "$WORK/weston.log")"
    sleep 0.05
done
[ -S "$XDG_RUNTIME_DIR/identity-test" ] || fail "weston made no socket"
env -u DISPLAY WAYLAND_DISPLAY=identity-test WAYLAND_DEBUG=1 "$PROGRAM" >/dev/null 2>"$WORK/wayland.log" &
PID=$!
ANNOUNCED=
for _ in $(seq 1 400); do
    ANNOUNCED=$(sed -n 's/.*xdg_toplevel@[0-9]*\.set_app_id("\([^"]*\)").*/\1/p' "$WORK/wayland.log" | head -1)
    [ -n "$ANNOUNCED" ] && break
    kill -0 "$PID" 2>/dev/null || fail "$NAME ended under Wayland: $(tail -5 "$WORK/wayland.log")"
    sleep 0.05
done
[ -n "$ANNOUNCED" ] || fail "$NAME announced no application id under Wayland"
[ "$ANNOUNCED" = "$APP_ID" ] || fail "$NAME announces the application id $ANNOUNCED, but its entry is $APP_ID.desktop"

echo "PASS: $NAME is $CLASS on X11 and $APP_ID on Wayland"
