#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# End to end under a real window manager (openbox) on a virtual display: a
# first start opens with its title bar on the screen, centred; quick clicks
# (press and release together, as a touchpad tap sends them) on a free part
# of the window never leave it glued to the pointer; a real drag still moves
# it; the About window opens over the main window and belongs to it.
# Usage: e2e-window-manager.sh <pelorin executable>   (run inside xvfb-run)
set -u
PELORIN=$1
WORK=$(mktemp -d)
export HOME=$WORK/home
export XDG_CONFIG_HOME=$HOME/.config
export XDG_RUNTIME_DIR=$WORK/runtime
export LANGUAGE=en LANG=C.UTF-8 LC_ALL=
mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
PID=
WM=
cleanup() {
    [ -n "$PID" ] && kill "$PID" 2>/dev/null
    [ -n "$WM" ] && kill "$WM" 2>/dev/null
    rm -rf "$WORK"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

openbox --sm-disable >/dev/null 2>&1 &
WM=$!
# openbox names itself on the root window before it takes new windows in: a
# window mapped in between stays unmapped. A probe window shows when it is
# ready (a probe lost that way is replaced).
READY=
for _ in $(seq 1 20); do
    xmessage -name pelorin-wm-probe probe >/dev/null 2>&1 &
    PROBE=$!
    timeout 1 xdotool search --sync --onlyvisible --classname pelorin-wm-probe >/dev/null 2>&1 && READY=1
    kill "$PROBE" 2>/dev/null
    wait "$PROBE" 2>/dev/null
    [ -n "$READY" ] && break
done
[ -n "$READY" ] || fail "openbox shows no window"

"$PELORIN" 2>"$WORK/stderr" &
PID=$!
# One connection waits for the window (--sync): a client that leaves the
# virtual display while the program connects can make the server drop the
# program's new connection, so the wait must not come and go.
WID=$(timeout 10 xdotool search --sync --onlyvisible --name "^Zelk Pelorin" 2>/dev/null | head -1)
[ -n "$WID" ] || fail "no window: $(cat "$WORK/stderr")"
sleep 0.8

place() { # X Y WIDTH HEIGHT of the client area
    eval "$(xdotool getwindowgeometry --shell "$WID")"
    echo "$X $Y $WIDTH $HEIGHT"
}
read -r X Y W H <<<"$(place)"
read -r SW SH <<<"$(xdotool getdisplaygeometry)"
# The frame sits above the client: a client below the top edge leaves room
# for the title bar, which a start at 0,0 pushed off the screen.
[ "$Y" -ge 10 ] || fail "client at $X,$Y: its title bar is off the screen"
CENTRE_X=$((X + W / 2))
CENTRE_Y=$((Y + H / 2))
[ $((CENTRE_X - SW / 2)) -le 20 ] && [ $((SW / 2 - CENTRE_X)) -le 20 ] || fail "not centred across: $X+$W of $SW"
[ $((CENTRE_Y - SH / 2)) -le 40 ] && [ $((SH / 2 - CENTRE_Y)) -le 40 ] || fail "not centred down: $Y+$H of $SH"

# Quick clicks on the status text (a free area of Easy Drag), each followed
# by a move of the pointer with no button held.
for i in $(seq 1 10); do
    xdotool mousemove --window "$WID" 40 $((H - 10)) click 1
    xdotool mousemove $((X + 300)) $((Y + 300))
    sleep 0.15
    read -r NX NY _ _ <<<"$(place)"
    [ "$NX" = "$X" ] && [ "$NY" = "$Y" ] || fail "tap $i moved the window from $X,$Y to $NX,$NY"
done

# A real drag moves it.
xdotool mousemove --window "$WID" 40 $((H - 10)) mousedown 1
for step in 1 2 3 4 5 6; do
    xdotool mousemove_relative -- 10 5
    sleep 0.05
done
xdotool mouseup 1
sleep 0.4
read -r NX NY _ _ <<<"$(place)"
[ "$NX" != "$X" ] || [ "$NY" != "$Y" ] || fail "a drag with the button held did not move the window"

# The keyboard reaches the menus: F10 opens the first, Escape closes it;
# then About > Version Information by the mnemonics Alt+A, V.
xdotool windowactivate --sync "$WID" 2>/dev/null
xdotool key F10
sleep 0.3
[ -n "${SHOTS:-}" ] && import -window root "$SHOTS/after-f10.png"
xdotool key Escape Escape
sleep 0.2
xdotool key alt+a
sleep 0.3
xdotool key v
ABOUT=
for _ in $(seq 1 60); do
    ABOUT=$(xdotool search --onlyvisible --name "^Version Information$" 2>/dev/null | head -1)
    [ -n "$ABOUT" ] && break
    sleep 0.05
done
[ -n "$ABOUT" ] || fail "the About window did not open from the keyboard"
sleep 0.3
TRANSIENT=$(xprop -id "$ABOUT" WM_TRANSIENT_FOR 2>/dev/null)
echo "$TRANSIENT" | grep -q "window id" || fail "the About window belongs to no window: $TRANSIENT"
read -r MX MY MW MH <<<"$(place)"
eval "$(xdotool getwindowgeometry --shell "$ABOUT")"
ACX=$((X + WIDTH / 2))
MCX=$((MX + MW / 2))
[ $((ACX - MCX)) -le 30 ] && [ $((MCX - ACX)) -le 30 ] || fail "About centred at $ACX, the main window at $MCX"
# Escape closes it.
xdotool key Escape
sleep 0.4
[ -z "$(xdotool search --onlyvisible --name "^Version Information$" 2>/dev/null)" ] || fail "Escape left the About window open"
echo "window manager e2e: OK"
