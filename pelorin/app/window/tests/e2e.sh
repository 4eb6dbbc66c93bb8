#!/bin/bash
# End to end under a virtual display: the program shows its window, a second
# start hands its file to the first and ends within three seconds, and a
# close request during a conversion leaves no partial output.
# Usage: e2e.sh <pelorin executable>   (run inside xvfb-run)
set -u
PELORIN=$1
WORK=$(mktemp -d)
export XDG_CONFIG_HOME=$WORK/config
export XDG_RUNTIME_DIR=$WORK/runtime
mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
FIRST=
cleanup() {
    [ -n "$FIRST" ] && kill "$FIRST" 2>/dev/null
    rm -rf "$WORK"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

wait_for_window() {
    for _ in $(seq 1 100); do
        if xdotool search --name "^Zelk Pelorin" >/dev/null 2>&1; then return 0; fi
        sleep 0.05
    done
    return 1
}

mkdir -p "$WORK/media"
ffmpeg -v error -f lavfi -i "sine=frequency=330:duration=1" "$WORK/media/short tone.wav" || fail "no short fixture"
# Long enough that a conversion still runs when the close request comes.
ffmpeg -v error -f lavfi -i "sine=frequency=440:duration=600" "$WORK/media/long.wav" ||
    fail "no long fixture"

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
for _ in $(seq 1 100); do
    [ -e "$WORK/media/long.mp3" ] && break
    sleep 0.05
done
[ -e "$WORK/media/long.mp3" ] || fail "the long conversion did not start"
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
ls "$WORK/media"
echo "PASS"
