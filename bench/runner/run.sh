#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Batch conversion speed of pelorin-cli against a shell loop of the ffmpeg tool.
#
#   bench/runner/run.sh [FILES] [SECONDS]      (defaults: 20 files of 30 s)
#
# FILES generated WAV files (16-bit stereo, 44.1 kHz, each its own tone) go to
# MP3 at 128 kb/s three ways, each in a fresh folder of hard links to the same
# inputs, with the page cache warm:
#   -j1    pelorin-cli -j1: one process, FFmpeg bound once, one file after another
#   -j0    pelorin-cli -j0: one job per processor
#   loop   `for f in *.wav; do ffmpeg ARGS; done` with the argument strings that
#          pelorin-cli --dry-run prints for the same files (one process per file)
# Prints the wall and CPU seconds (user + system) of each and the ratios
# -j1/loop and -j0/-j1. PELORIN_CLI=path overrides the program (default:
# build/bin/pelorin-cli), WORK=folder the scratch folder.
set -euo pipefail

files=${1:-20}
seconds=${2:-30}
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
cli=${PELORIN_CLI:-$root/build/bin/pelorin-cli}

command -v ffmpeg >/dev/null || { echo "bench: the ffmpeg tool is missing" >&2; exit 1; }
[[ -x "$cli" ]] || { echo "bench: $cli not built" >&2; exit 1; }

work=${WORK:-$(mktemp -d "${TMPDIR:-/tmp}/runner-bench-XXXXXX")}
mkdir -p "$work/inputs"
trap 'rm -rf "$work"' EXIT

echo "bench: $files WAV files of $seconds s in $work; $(nproc) processors"
for ((i = 1; i <= files; i++)); do
  ffmpeg -nostdin -hide_banner -loglevel error -y \
    -f lavfi -i "sine=frequency=$((200 + 20 * i)):sample_rate=44100:duration=$seconds" \
    -ac 2 -c:a pcm_s16le "$work/inputs/$(printf 'track%02d' "$i").wav"
done

fresh() { # a folder of links to the inputs, so outputs never collide with a previous run's
  rm -rf "$work/run"
  mkdir "$work/run"
  cp -l "$work/inputs/"*.wav "$work/run/"
  cat "$work/run/"*.wav >/dev/null
}

# CPU seconds of all children of this shell so far (user + system). The
# builtin must run in this shell, not in a subshell, to see them.
children_cpu() {
  times >"$work/times"
  sed -n 2p "$work/times" | awk '{
    split($1, u, "m"); split($2, s, "m");
    sub("s", "", u[2]); sub("s", "", s[2]);
    printf "%.3f", u[1] * 60 + u[2] + s[1] * 60 + s[2] }'
}

run_timed() { # label, command...: prints the label, wall and CPU seconds
  local label=$1
  shift
  fresh
  local cpu0 start end cpu1
  children_cpu >"$work/cpu0"
  start=$(date +%s%N)
  "$@"
  end=$(date +%s%N)
  children_cpu >"$work/cpu1"
  cpu0=$(<"$work/cpu0")
  cpu1=$(<"$work/cpu1")
  local wall
  wall=$(awk -v ns=$((end - start)) 'BEGIN { printf "%.3f", ns / 1e9 }')
  local cpu
  cpu=$(awk -v a="$cpu0" -v b="$cpu1" 'BEGIN { printf "%.3f", b - a }')
  local outputs
  outputs=$(find "$work/run" -name '*.mp3' | wc -l)
  printf '%-6s wall %8.3f s   cpu %8.3f s   outputs %d\n' "$label" "$wall" "$cpu" "$outputs"
  eval "wall_${label//-/_}=$wall"
  eval "cpu_${label//-/_}=$cpu"
}

run_cli() { "$cli" --quiet -q 128k "$@" "$work/run/"*.wav; }
# The argument strings, from a dry run over the same names before the clock
# starts; the loop then runs nothing but the ffmpeg tool.
fresh
for f in "$work/run/"*.wav; do
  "$cli" --dry-run -q 128k "$f" | sed -n 2p
done >"$work/commands"
run_loop() {
  local command
  while read -r command; do
    # shellcheck disable=SC2086 # the argument string is split at blanks on purpose
    ffmpeg -nostdin -hide_banner -loglevel error ${command#ffmpeg }
  done <"$work/commands"
}

run_timed j1 run_cli -j1
run_timed j0 run_cli -j0
run_timed loop run_loop

awk -v j1="$wall_j1" -v j0="$wall_j0" -v loop="$wall_loop" -v cj1="$cpu_j1" -v cj0="$cpu_j0" 'BEGIN {
  printf "-j1 / loop wall: %.2f (goal <= 0.9)\n", j1 / loop
  printf "-j0 / -j1 wall:  %.2f (goal <= 0.6 on 2 cores)\n", j0 / j1
  printf "-j0 / -j1 cpu:   %.2f (goal <= 1.0)\n", cj0 / cj1
}'
