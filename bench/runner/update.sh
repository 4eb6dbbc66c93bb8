#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A no-op mirror update: pelorin-cli -R -u over a tree whose outputs are all
# up to date, against find -newer over the same tree as the floor.
#
#   bench/runner/update.sh [FILES]      (default: 10000 files in 100 folders)
#
# The inputs are hard links of one short WAV file; the outputs are empty
# files with the output's names, newer than the inputs, so that nothing needs
# converting. Prints the wall seconds and files per second of each, and the
# ratio pelorin-cli/find (1.0 would be as fast as the walk alone).
# PELORIN_CLI=path overrides the program (default: build/bin/pelorin-cli),
# WORK=folder the scratch folder.
set -euo pipefail

files=${1:-10000}
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
cli=${PELORIN_CLI:-$root/build/bin/pelorin-cli}
command -v ffmpeg >/dev/null || { echo "bench: the ffmpeg tool is missing" >&2; exit 1; }
[[ -x "$cli" ]] || { echo "bench: $cli not built" >&2; exit 1; }

work=${WORK:-$(mktemp -d "${TMPDIR:-/tmp}/update-bench-XXXXXX")}
[[ -n "${KEEP:-}" ]] || trap 'rm -rf "$work"' EXIT
mkdir -p "$work/in" "$work/out"
ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "sine=frequency=440:duration=0.1" \
  -c:a pcm_s16le "$work/one.wav"
folders=100
per=$(((files + folders - 1) / folders))
made=0
for ((d = 0; d < folders && made < files; d++)); do
  dir=$(printf 'Artist %03d/Album' "$d")
  mkdir -p "$work/in/$dir" "$work/out/$dir"
  for ((i = 0; i < per && made < files; i++, made++)); do
    ln "$work/one.wav" "$work/in/$dir/$(printf 'track %03d.wav' "$i")"
    : >"$work/out/$dir/$(printf 'track %03d.mp3' "$i")"
  done
done
sleep 1
find "$work/out" -type f -exec touch {} +
touch "$work/stamp"
echo "bench: $made inputs in $folders folders under $work; $(nproc) processors"
# A warm cache for both.
find "$work/in" "$work/out" >/dev/null

best() { # command...: the best wall time of three runs, in seconds
  local best=
  for _ in 1 2 3; do
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null 2>"$work/err" || { cat "$work/err" >&2; exit 1; }
    end=$(date +%s.%N)
    best=$(awk -v a="$best" -v b="$(awk -v s="$start" -v e="$end" 'BEGIN { print e - s }')" \
      'BEGIN { print (a == "" || b < a) ? b : a }')
  done
  echo "$best"
}

floor=$(best find "$work/in" -type f -newer "$work/stamp")
ours=$(best "$cli" -f mp3 -R -u -o "$work/out" "$work/in")
"$cli" -f mp3 -R -u -o "$work/out" "$work/in" 2>&1 >/dev/null | tail -1
awk -v n="$made" -v f="$floor" -v o="$ours" 'BEGIN {
  printf "find -newer:        %7.3f s  %9.0f files/s\n", f, n / f
  printf "pelorin-cli -R -u:  %7.3f s  %9.0f files/s\n", o, n / o
  printf "ratio pelorin-cli/find: %.2f\n", o / f }'
