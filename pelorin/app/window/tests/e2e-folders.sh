#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# End to end under a virtual display: the output folder is chosen in the View
# menu's folder chooser, then a folder handed to the running window by a
# second start converts every audio file under it into a folder of its name
# in the chosen one, keeping its tree, and passes over the rest silently.
# Usage: e2e-folders.sh <pelorin executable>   (run inside xvfb-run)
set -u
PELORIN=$1
WORK=$(mktemp -d)
export XDG_CONFIG_HOME=$WORK/config
export XDG_RUNTIME_DIR=$WORK/runtime
export LANGUAGE=en
mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
FIRST=
cleanup() {
    [ -n "$FIRST" ] && kill "$FIRST" 2>/dev/null
    rm -rf "$WORK"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; ls -laR "$WORK/in" "$WORK/out" 2>/dev/null; exit 1; }

mkdir -p "$WORK/in/My Album/CD 2" "$WORK/in/My Album/.thumbnails" "$WORK/out/Phone"
tone() { ffmpeg -v error -f lavfi -i "sine=frequency=$1:duration=1" "$2" || fail "no fixture $2"; }
tone 330 "$WORK/in/My Album/01 One.wav"
tone 440 "$WORK/in/My Album/CD 2/01 Two.flac"
tone 550 "$WORK/in/My Album/.thumbnails/hidden.wav"
echo "not audio" >"$WORK/in/My Album/notes.txt"
echo "not a picture either" >"$WORK/in/My Album/cover.jpg"

"$PELORIN" &
FIRST=$!
# One connection waits for the window (--sync): a client that leaves the
# virtual display while the program connects can make the server drop the
# program's new connection, so the wait must not come and go.
WID=$(timeout 10 xdotool search --sync --onlyvisible --name "^Zelk Pelorin" 2>/dev/null | head -1)
[ -n "$WID" ] || fail "no window"
sleep 0.5

# View, then "Save to Folder..." (the second item from the bottom), then the
# folder typed into the chooser.
# The chooser is titled after the item, without its dots.
chooser() { xdotool search --onlyvisible --name "^Save to Folder$" 2>/dev/null | head -1; }
DIALOG=
for attempt in 1 2 3; do
    xdotool mousemove --window "$WID" 12 10 click 1
    sleep 0.5
    xdotool key Up Up Return
    for _ in $(seq 1 100); do
        DIALOG=$(chooser)
        [ -n "$DIALOG" ] && break
        sleep 0.1
    done
    [ -n "$DIALOG" ] && break
    xdotool key Escape
done
[ -n "$DIALOG" ] || fail "the folder chooser did not open"
sleep 0.3
xdotool type --window "$DIALOG" --delay 10 "$WORK/out/Phone"
xdotool key --window "$DIALOG" Return
for _ in $(seq 1 100); do
    [ -z "$(chooser)" ] && break
    sleep 0.1
done
[ -n "$(chooser)" ] && fail "the folder chooser stayed open"

timeout 10 "$PELORIN" "$WORK/in/My Album" || fail "the hand-over of a folder failed"
for _ in $(seq 1 200); do
    [ -s "$WORK/out/Phone/My Album/CD 2/01 Two.mp3" ] && [ -s "$WORK/out/Phone/My Album/01 One.mp3" ] && break
    sleep 0.1
done
sleep 0.5
found=$(cd "$WORK/out" && find . -type f | sort | tr '\n' '|')
[ "$found" = "./Phone/My Album/01 One.mp3|./Phone/My Album/CD 2/01 Two.mp3|" ] ||
    fail "the outputs are $found"
[ -e "$WORK/in/My Album/_error.txt" ] && fail "a file that is no audio left a report"
[ -n "$(cd "$WORK/in" && find . -name '*.mp3')" ] && fail "an output was written beside its input"
kill -0 $FIRST || fail "the window ended"
echo "PASS"
