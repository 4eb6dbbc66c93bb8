#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# An unattended run (/r /q) in every kind of session: none, X11 (the virtual
# display of xvfb-run) and Wayland (weston's headless compositor). Each one
# ends by itself, without a click: no window and no box waits; the tags are
# gone and the summary is on standard output. Under Wayland
# the protocol log shows that the program never even connected.
# Usage: e2e-unattended.sh <strimmo executable>   (run inside xvfb-run)
set -u
STRIMMO=$1
WORK=$(mktemp -d)
export HOME=$WORK/home
export LXREG_MACHINE_DIR=$WORK/machine
export XDG_CONFIG_HOME=$HOME/.config
mkdir -p "$HOME" "$LXREG_MACHINE_DIR" "$WORK/runtime"
chmod 700 "$WORK/runtime"
X11_DISPLAY=${DISPLAY:-}
unset WAYLAND_DISPLAY QT_QPA_PLATFORM
COMPOSITOR=
cleanup() {
    [ -n "$COMPOSITOR" ] && kill "$COMPOSITOR" 2>/dev/null && wait "$COMPOSITOR" 2>/dev/null
    rm -rf "$WORK"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

[ -n "$X11_DISPLAY" ] || fail "no X display: run inside xvfb-run"

# An MP3 file of plain bytes between an ID3v2 tag and an ID3v1 tag.
head -c 3000 /dev/zero | tr '\0' 'U' >"$WORK/audio"
make_music() {
    rm -rf "$WORK/music"
    mkdir -p "$WORK/music"
    {
        printf 'ID3\003\000\000\000\000\000\012'
        head -c 10 /dev/zero
        cat "$WORK/audio"
        printf 'TAG'
        head -c 125 /dev/zero | tr '\0' ' '
    } >"$WORK/music/song.mp3"
}

SUMMARY='已经移除 1 个 ID3v1 标签和 1 个 ID3v2 标签，共计 1 个 MP3 文件。
已经检查和清除 0 个 M3U 文件和 0 个 PLS 文件。'

# unattended NAME VARIABLE=VALUE...: one run in that session.
unattended() {
    local name=$1
    shift
    make_music
    # A window or a box would wait for ever; the limit only ends a hung run.
    env "$@" timeout 120 "$STRIMMO" "$WORK/music" /t1 /t2 /r /q >"$WORK/out" 2>"$WORK/err" </dev/null
    local status=$?
    [ $status -eq 124 ] && fail "$name: the run did not end by itself (a window or box waits)"
    [ $status -eq 0 ] || fail "$name: exit status $status: $(cat "$WORK/err")"
    [ "$(cat "$WORK/out")" = "$SUMMARY" ] || fail "$name: the summary is not on standard output: $(cat "$WORK/out")"
    cmp -s "$WORK/audio" "$WORK/music/song.mp3" || fail "$name: song.mp3 still has tags"
    [ "$(ls -A "$WORK/music")" = song.mp3 ] || fail "$name: leftovers: $(ls -A "$WORK/music")"
}

unattended none -u DISPLAY
grep -q . "$WORK/err" && fail "none: unexpected messages: $(cat "$WORK/err")"

unattended x11 DISPLAY="$X11_DISPLAY"
grep -q . "$WORK/err" && fail "x11: unexpected messages: $(cat "$WORK/err")"

# Weston's headless compositor on a socket in a private runtime folder.
XDG_RUNTIME_DIR=$WORK/runtime weston --backend=headless-backend.so --socket=strimmo-test --idle-time=0 \
    >"$WORK/weston.log" 2>&1 &
COMPOSITOR=$!
for _ in $(seq 1 200); do
    [ -S "$WORK/runtime/strimmo-test" ] && break
    kill -0 "$COMPOSITOR" 2>/dev/null || fail "weston did not start: $(cat "$WORK/weston.log")"
    sleep 0.05
done
[ -S "$WORK/runtime/strimmo-test" ] || fail "weston made no socket"

unattended wayland -u DISPLAY XDG_RUNTIME_DIR="$WORK/runtime" WAYLAND_DISPLAY=strimmo-test WAYLAND_DEBUG=1
# WAYLAND_DEBUG logs every request of a connection on standard error.
grep -q . "$WORK/err" && fail "wayland: the program spoke to the compositor: $(head -5 "$WORK/err")"

echo "PASS"
