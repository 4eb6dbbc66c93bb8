#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# pelorin-cli's progress line in a real terminal 40 columns wide (a tmux pane
# on a server of its own): while a file with a long CJK name converts, the
# bar is one row that fits, its name shortened; once the run is done no bar
# and no piece of one is left on the screen, only the result lines.
# Usage: progress-in-tmux.sh PELORIN-CLI
set -euo pipefail

cli=$1
work=$(mktemp -d)
socket=pelorin-cli-progress-$$
tmux_() { tmux -L "$socket" -f /dev/null "$@"; }
cleanup() {
  tmux_ kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  [[ -f $work/screen ]] && { echo "--- the pane:" >&2; cat "$work/screen" >&2; }
  exit 1
}

# Long enough that the bar is drawn many times, short enough to be quick.
long="$work/a rather long recording name 日本語の録音ファイル that cannot fit.flac"
ffmpeg -nostdin -v error -f lavfi -i "sine=frequency=440:duration=240" -ac 2 "$long"
cp "$long" "$work/b.flac"

# The exit status on a line of its own tells that the run is over; the pane
# stays open to be read.
tmux_ -u new-session -d -x 40 -y 12 -s progress \
  "cd '$work' && '$cli' -j 1 '$long' b.flac; echo \"exit=\$?\"; sleep 600"

# Checks one capture: every row, and every line joined from the rows it
# wrapped onto, against the pane's width; the bar at most one, on one row.
check_screen() {
  python3 - "$work/screen" "$work/joined" "$1" <<'EOF'
import re, sys, unicodedata
rows = open(sys.argv[1], encoding="utf-8").read().splitlines()
joined = open(sys.argv[2], encoding="utf-8").read().splitlines()
finished = sys.argv[3] == "finished"
def width(text):
    return sum(0 if unicodedata.combining(c) else 2 if unicodedata.east_asian_width(c) in "WF" else 1
               for c in text)
bar = re.compile(r"\[[#.]{3,}\]|\[[#.]*$|^[#.]*\] \d+/\d+")
for row in rows:
    if width(row) > 40:
        sys.exit(f"a row {width(row)} columns wide: {row!r}")
bars = [line for line in joined if bar.search(line)]
if finished and bars:
    sys.exit(f"a bar left behind: {bars!r}")
if len(bars) > 1:
    sys.exit(f"more than one bar: {bars!r}")
for line in bars:
    if width(line) > 39:
        sys.exit(f"the bar wraps: {width(line)} columns: {line!r}")
    if not re.match(r"^\[[#.]+\] [12]/2", line):
        sys.exit(f"the bar does not start its row: {line!r}")
if bars and "\u2026" in bars[0]:
    print("shortened")
EOF
}

capture() {
  tmux_ capture-pane -p -t progress >"$work/screen"
  tmux_ capture-pane -p -J -t progress >"$work/joined"
}

# Bounded by a count, not a clock: each look costs a capture.
saw_shortened=no
for _ in $(seq 1 3000); do
  capture
  if grep -q '^exit=' "$work/screen"; then break; fi
  verdict=$(check_screen running 2>&1) || fail "while converting: $verdict"
  [[ $verdict == shortened ]] && saw_shortened=yes
  sleep 0.02
done
grep -q '^exit=0$' "$work/screen" || fail "the run did not end with 0"
verdict=$(check_screen finished 2>&1) || fail "after the run: $verdict"
[[ $saw_shortened == yes ]] || fail "no bar with the long name shortened was seen"
# The result lines are plain lines, wrapped by the terminal and kept whole.
grep -q "日本語の録音ファイル that cannot fit.flac -> " "$work/joined" || fail "no result line for the long name"
grep -q "/b.flac -> .*/b.mp3$" "$work/joined" || fail "no result line for b.flac"
[[ -f $work/b.mp3 ]] || fail "b.mp3 was not written"
echo "progress in a 40-column pane: passed"
