#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Compares our in-process transcoder with the ffmpeg command-line tool on the
# argument strings the converter builds: the same string runs through both,
# alternating, several times; the script prints the median wall and CPU time
# of each and their ratios (ours / ffmpeg; below 1.0 means we are faster),
# then the peak memory of a 1-minute and a 60-minute input (streaming means
# the long one needs no more than the short one).
#
# Usage: bench/transcoder/run.sh [BUILD_DIR] [ROUNDS]
#   BUILD_DIR  a build with -DPELORIN_BENCH=ON (default: build)
#   ROUNDS     runs of each string per side (default: 5)
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
rounds=${2:-5}
driver=$build/bin/transcode_driver
[[ -x $driver ]] || { echo "no $driver: build the target transcode_driver with -DPELORIN_BENCH=ON" >&2; exit 1; }
command -v ffmpeg >/dev/null || { echo "ffmpeg is needed" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/pelorin-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

# 10 minutes of 44.1 kHz stereo, as a converter input would be.
ffmpeg -nostdin -loglevel error -y -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=600" \
    -f lavfi -i "anoisesrc=color=pink:sample_rate=44100:duration=600:amplitude=0.2" \
    -filter_complex "[0][1]amerge=inputs=2" -c:a pcm_s16le "$work/in.wav"

# name | output options | extension (the converter's strings for each format)
cases=(
    "MP3 128k|-vn -acodec libmp3lame -ar 44100 -ac 2 -ab 128000|mp3"
    "AAC|-vn -acodec aac -strict experimental -ar 44100 -ac 2 -ab 128000|m4a"
    "FLAC|-vn -acodec flac -ar 44100 -ac 2 -ab 1411200 -f flac|flac"
    "Vorbis|-vn -acodec libvorbis -ar 44100 -ac 2 -ab 128000|ogg"
    "WMA|-vn -acodec wmav2 -ar 44100 -ac 2 -ab 128000|wma"
)

# Runs a command under GNU time; prints "wall cpu peak_kb".
measure() {
    /usr/bin/time -f "%e %U %S %M" -o "$work/time" "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
    awk '{ printf "%s %.2f %s\n", $1, $2 + $3, $4 }' "$work/time"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

printf "%-10s %9s %9s %7s %9s %9s %7s\n" format "ffmpeg s" "ours s" wall "ffmpeg c" "ours c" cpu
for entry in "${cases[@]}"; do
    IFS='|' read -r name options extension <<<"$entry"
    : >"$work/cli"; : >"$work/ours"
    for ((round = 0; round < rounds; round++)); do
        # shellcheck disable=SC2086
        measure ffmpeg -nostdin -loglevel error -i "$work/in.wav" -y $options "$work/cli.$extension" >>"$work/cli"
        # shellcheck disable=SC2086
        measure "$driver" ffmpeg -i "$work/in.wav" -y $options "$work/ours.$extension" >>"$work/ours"
    done
    cw=$(cut -d' ' -f1 "$work/cli" | median); ow=$(cut -d' ' -f1 "$work/ours" | median)
    cc=$(cut -d' ' -f2 "$work/cli" | median); oc=$(cut -d' ' -f2 "$work/ours" | median)
    awk -v n="$name" -v cw="$cw" -v ow="$ow" -v cc="$cc" -v oc="$oc" 'BEGIN {
        printf "%-10s %9.2f %9.2f %6.2fx %9.2f %9.2f %6.2fx\n", n, cw, ow, (cw > 0 ? ow / cw : 0), cc, oc, (cc > 0 ? oc / cc : 0) }'
done

# Tags and a cover: a tagged FLAC input with a cover of about 800 kB, each
# output once keeping them (the default) and once as the command-line tool
# carries tags (--no-tags); the ratio is what keeping them costs.
ffmpeg -nostdin -loglevel error -y -f lavfi -i "nullsrc=s=512x512,geq=random(1)*255:128:128" -frames:v 1 \
    "$work/cover.png"
ffmpeg -nostdin -loglevel error -y -i "$work/in.wav" -i "$work/cover.png" -map 0 -map 1 -c:v copy \
    -disposition:v attached_pic -metadata title=Title -metadata artist=Artist -metadata album=Album \
    -metadata track=3/12 -metadata comment=Comment "$work/tagged.flac"
printf "\n%-10s %9s %9s %7s\n" tagged "plain s" "kept s" wall
for entry in "${cases[@]}" "MOV|-vn -acodec aac -strict experimental -ab 128000|mov"; do
    IFS='|' read -r name options extension <<<"$entry"
    : >"$work/plain"; : >"$work/kept"
    for ((round = 0; round < rounds; round++)); do
        # shellcheck disable=SC2086
        measure "$driver" --no-tags ffmpeg -i "$work/tagged.flac" -y $options "$work/plain.$extension" >>"$work/plain"
        # shellcheck disable=SC2086
        measure "$driver" ffmpeg -i "$work/tagged.flac" -y $options "$work/kept.$extension" >>"$work/kept"
    done
    pw=$(cut -d' ' -f1 "$work/plain" | median); kw=$(cut -d' ' -f1 "$work/kept" | median)
    awk -v n="$name" -v pw="$pw" -v kw="$kw" 'BEGIN {
        printf "%-10s %9.2f %9.2f %6.2fx\n", n, pw, kw, (pw > 0 ? kw / pw : 0) }'
done

# Peak memory against input length: 1 and 60 minutes to MP3.
ffmpeg -nostdin -loglevel error -y -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=3600" \
    -ac 2 -c:a pcm_s16le "$work/long.wav"
ffmpeg -nostdin -loglevel error -y -i "$work/long.wav" -t 60 -c copy "$work/short.wav"
for input in short long; do
    peak=$(measure "$driver" ffmpeg -i "$work/$input.wav" -y -vn -acodec libmp3lame -ab 128000 "$work/mem.mp3" | cut -d' ' -f3)
    cli=$(measure ffmpeg -nostdin -loglevel error -i "$work/$input.wav" -y -vn -acodec libmp3lame -ab 128000 "$work/mem.mp3" | cut -d' ' -f3)
    echo "peak memory, $input input: ours ${peak} kB, ffmpeg ${cli} kB"
done
