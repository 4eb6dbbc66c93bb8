#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Benchmark of the tag remover against the tools a Linux user has at hand.
#
#   bench/strimmo/run.sh [FILES] [SIZE_MB]      (defaults: 1000 files of 1 MB)
#
# Over a generated tree of MP3 files with both tags, each contender works on a
# fresh copy of the tree that is already on disk, and is timed together with
# a `sync`, so that every one of them has its data on disk:
#   strimmo   headless `strimmo DIR /s /t1 /t2 /r /q` (crash-safe: copy, flush, rename)
#   mid3v2    `mid3v2 --delete-all` (python3-mutagen; shifts the data in place)
#   eyeD3     `eyeD3 --remove-all` on a tenth of the files (its time x10 is shown too)
#   cp -r     a plain copy of the tree, the floor of any safe ID3v2 removal
#   cp -r, rm -r  the copy, then the originals deleted: what a copy-based
#             removal asks of the disk in all (freeing the originals costs
#             much where the file system discards freed blocks at once)
#   v1 only   strimmo over a tree with ID3v1 tags only: a truncation per file
# Needs the Debian packages python3-mutagen and eyed3. STRIMMO=path overrides
# the program (default: build/bin/strimmo), WORK=folder the scratch folder.
set -euo pipefail

files=${1:-1000}
size_mb=${2:-1}
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
strimmo=${STRIMMO:-$root/build/bin/strimmo}

for tool in mid3v2 eyeD3 python3; do
  command -v "$tool" >/dev/null || { echo "bench: $tool is missing (apt-get install python3-mutagen eyed3)" >&2; exit 1; }
done
[[ -x "$strimmo" ]] || { echo "bench: $strimmo not built" >&2; exit 1; }

work=${WORK:-$(mktemp -d "${TMPDIR:-/tmp}/strimmo-bench-XXXXXX")}
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
size=$((size_mb * 1024 * 1024))

echo "bench: $files files of $size_mb MB in $work"
python3 "$here/make_tree.py" "$work/template" "$files" "$size"
python3 "$here/make_tree.py" "$work/template-v1" "$files" "$size" --v1-only
sync

fresh() { # a copy of a template tree, on disk before the clock starts
  rm -rf "$work/tree"
  cp -r "$1" "$work/tree"
  sync
  echo 3 > /proc/sys/vm/drop_caches 2>/dev/null || true
}

seconds() { # runs a command, then sync; prints the seconds taken
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null
  sync
  end=$(date +%s%N)
  awk -v ns=$((end - start)) 'BEGIN { printf "%.3f", ns / 1e9 }'
}

run_strimmo() {
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM LXREG_MACHINE_DIR="$work/registry" \
    "$strimmo" "$work/tree" /s /t1 /t2 /r /q
}
run_mid3v2() { find "$work/tree" -name '*.mp3' -print0 | xargs -0 mid3v2 --delete-all; }
run_eyed3() { find "$work/tree" -name '*.mp3' -print0 | sort -z | head -z -n $((files / 10 > 0 ? files / 10 : 1)) \
                | xargs -0 eyeD3 --quiet --remove-all 2>/dev/null; }
run_copy() { cp -r "$work/tree" "$work/tree-copy"; }
run_copy_delete() { cp -r "$work/tree" "$work/tree-copy" && rm -r "$work/tree"; }

fresh "$work/template";    t_strimmo=$(seconds run_strimmo)
expected=$(( files * (size - 128) ))
got=$(find "$work/tree" -name '*.mp3' -printf '%s\n' | awk '{s+=$1} END {print s}')
if head -c 3 "$(find "$work/tree" -name '*.mp3' | head -n 1)" | grep -q ID3 || (( got >= expected )); then
  echo "bench: strimmo left tags behind" >&2; exit 1
fi
fresh "$work/template";    t_mid3v2=$(seconds run_mid3v2)
fresh "$work/template";    t_eyed3=$(seconds run_eyed3)
fresh "$work/template";    t_copy=$(seconds run_copy); rm -rf "$work/tree-copy"
fresh "$work/template";    t_copy_delete=$(seconds run_copy_delete); rm -rf "$work/tree-copy"
fresh "$work/template-v1"; t_v1=$(seconds run_strimmo)

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
printf '%-34s %9s\n' "contender ($files x $size_mb MB)" "seconds"
printf '%-34s %9.2f\n' "strimmo /s /t1 /t2 /r /q + sync" "$t_strimmo"
printf '%-34s %9.2f\n' "mid3v2 --delete-all + sync" "$t_mid3v2"
printf '%-34s %9.2f   (x10: %.2f)\n' "eyeD3 --remove-all (1/10) + sync" "$t_eyed3" "$(awk -v t="$t_eyed3" 'BEGIN { print t * 10 }')"
printf '%-34s %9.2f\n' "cp -r + sync" "$t_copy"
printf '%-34s %9.2f\n' "cp -r, rm -r originals + sync" "$t_copy_delete"
printf '%-34s %9.2f\n' "strimmo, ID3v1 only + sync" "$t_v1"
echo "strimmo / mid3v2: $(ratio "$t_strimmo" "$t_mid3v2")   (goal <= 1.2)"
echo "strimmo / cp -r:  $(ratio "$t_strimmo" "$t_copy")   (goal <= 1.5)"
echo "strimmo / (cp -r, rm -r): $(ratio "$t_strimmo" "$t_copy_delete")"
