#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# End to end under a virtual display: copies started at the same moment end
# in one window that converts the files of all of them, a running copy killed
# outright does not keep the next start from showing its window, the program
# shows its window, a second start hands its file to the first and ends
# within three seconds, and a close request during a conversion leaves no
# partial output.
# Usage: e2e.sh <pelorin executable>   (run inside xvfb-run)
set -u
PELORIN=$1
WORK=$(mktemp -d)
export XDG_CONFIG_HOME=$WORK/config
export XDG_RUNTIME_DIR=$WORK/runtime
mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
FIRST=
RACE=()
cleanup() {
    [ -n "$FIRST" ] && kill "$FIRST" 2>/dev/null
    for pid in "${RACE[@]}"; do kill -KILL "$pid" 2>/dev/null; done
    rm -rf "$WORK"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

# One connection waits for the window (--sync): a client that leaves the
# virtual display while the program connects can make the server drop the
# program's new connection, so the wait must not come and go.
wait_for_window() {
    timeout 5 xdotool search --sync --name "^Zelk Pelorin" >/dev/null 2>&1
}

mkdir -p "$WORK/media"
ffmpeg -v error -f lavfi -i "sine=frequency=330:duration=1" "$WORK/media/short tone.wav" || fail "no short fixture"
# Long enough that a conversion still runs when the close request comes.
ffmpeg -v error -f lavfi -i "sine=frequency=440:duration=600" "$WORK/media/long.wav" ||
    fail "no long fixture"

windows() { xdotool search --onlyvisible --name "^Zelk Pelorin" 2>/dev/null | wc -l; }

# Four copies at once, one without a file. Prints the pid of the copy that
# remains; every other one must have ended by itself, without a window.
race() {
    local round=$1 i pid alive rc
    for i in 1 2 3 4; do
        cp "$WORK/media/short tone.wav" "$WORK/media/race $round-$i.wav"
    done
    RACE=()
    "$PELORIN" "$WORK/media/race $round-1.wav" &
    RACE+=($!)
    "$PELORIN" &
    RACE+=($!)
    "$PELORIN" "$WORK/media/race $round-2.wav" "$WORK/media/race $round-3.wav" &
    RACE+=($!)
    "$PELORIN" "$WORK/media/race $round-4.wav" &
    RACE+=($!)
    for _ in $(seq 1 200); do
        alive=0
        for pid in "${RACE[@]}"; do kill -0 "$pid" 2>/dev/null && alive=$((alive + 1)); done
        [ $alive -le 1 ] && break
        sleep 0.1
    done
    [ $alive -eq 1 ] || fail "round $round: $alive copies still run"
    for pid in "${RACE[@]}"; do
        if kill -0 "$pid" 2>/dev/null; then
            SURVIVOR=$pid
        else
            wait "$pid"
            rc=$?
            [ $rc -eq 0 ] || fail "round $round: a copy that handed over ended with $rc"
        fi
    done
    wait_for_window || fail "round $round: no window"
    for i in 1 2 3 4; do
        for _ in $(seq 1 200); do
            [ -s "$WORK/media/race $round-$i.mp3" ] && break
            sleep 0.1
        done
        [ -s "$WORK/media/race $round-$i.mp3" ] || fail "round $round: file $i was not converted"
    done
    [ "$(windows)" -eq 1 ] || fail "round $round: $(windows) windows"
    echo "round $round: one window converted the files of all four copies"
}

wait_for_no_window() {
    for _ in $(seq 1 100); do
        [ "$(windows)" -eq 0 ] && return 0
        sleep 0.05
    done
    return 1
}

race 1
kill -TERM "$SURVIVOR"
wait "$SURVIVOR" || fail "round 1: the remaining copy ended with $?"
wait_for_no_window || fail "round 1: the window stayed"

race 2
# Killed outright, it leaves its socket file behind.
kill -KILL "$SURVIVOR"
wait "$SURVIVOR" 2>/dev/null
RACE=()
compgen -G "$XDG_RUNTIME_DIR/pelorin-*.socket" >/dev/null || fail "the killed copy left no socket"
wait_for_no_window || fail "round 2: the killed window stayed"

"$PELORIN" &
FIRST=$!
wait_for_window || fail "no window titled Zelk Pelorin"
echo "window: $(xdotool search --name '^Zelk Pelorin' getwindowname %1)"

start=$(date +%s%N)
timeout 10 "$PELORIN" "$WORK/media/short tone.wav"
rc=$?
elapsed=$((($(date +%s%N) - start) / 1000000))
[ $rc -eq 0 ] || fail "second start ended with $rc"
[ $elapsed -lt 3000 ] || fail "second start took $elapsed ms"
echo "second start handed over in $elapsed ms"
for _ in $(seq 1 100); do
    [ -s "$WORK/media/short tone.mp3" ] && break
    sleep 0.1
done
[ -s "$WORK/media/short tone.mp3" ] || fail "the first instance did not convert the handed file"
kill -0 $FIRST || fail "the first instance ended"

timeout 10 "$PELORIN" "$WORK/media/long.wav" || fail "second hand-over failed"
# The output is written under a hidden name until it is complete.
pending() { ls -A "$WORK/media" | grep -q '^\.pelorin-part-'; }
for _ in $(seq 1 100); do
    pending && break
    sleep 0.05
done
pending || fail "the long conversion did not start"
[ -e "$WORK/media/long.mp3" ] && fail "an unfinished output has its final name"
sleep 0.5
kill -TERM $FIRST
for _ in $(seq 1 100); do
    kill -0 $FIRST 2>/dev/null || break
    sleep 0.05
done
kill -0 $FIRST 2>/dev/null && fail "the program did not end after the close request"
wait $FIRST
rc=$?
FIRST=
[ $rc -eq 0 ] || fail "the program ended with $rc"
[ -e "$WORK/media/long.mp3" ] && fail "partial output left behind"
pending && fail "unfinished output left behind"
ls "$WORK/media"
echo "PASS"
