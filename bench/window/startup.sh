#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Start-up time of the converter: from the start of the process to its main
# window being mapped on a virtual display, over a number of runs with fresh
# settings each; prints every run and the median.
# Usage: bench/window/startup.sh [build dir] [runs]
# Needs xvfb-run and xdotool.
set -eu
BUILD=${1:-build}
RUNS=${2:-15}
PELORIN=$(realpath "$BUILD/bin/pelorin")
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
fi
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export XDG_RUNTIME_DIR=$WORK/runtime
mkdir -p "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
times=()
for run in $(seq 1 "$RUNS"); do
    export XDG_CONFIG_HOME=$WORK/config-$run
    mkdir -p "$XDG_CONFIG_HOME"
    start=$(date +%s%N)
    "$PELORIN" &
    pid=$!
    # A short pause between looks: polling flat out can exhaust the
    # display's connections, and the program then fails to connect at all.
    until xdotool search --onlyvisible --name "^Zelk Pelorin" >/dev/null 2>&1; do
        kill -0 $pid 2>/dev/null || { echo "pelorin ended early"; exit 1; }
        sleep 0.005
    done
    ms=$((($(date +%s%N) - start) / 1000000))
    times+=("$ms")
    echo "run $run: $ms ms"
    kill $pid
    wait $pid || true
done
sorted=($(printf '%s\n' "${times[@]}" | sort -n))
echo "median: ${sorted[$((RUNS / 2))]} ms over $RUNS runs"
