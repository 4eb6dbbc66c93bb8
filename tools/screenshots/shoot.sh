#!/bin/bash
# Pictures of the converter's window as a user sees it: compact and large
# view, in a few languages and at two scale factors, on a virtual display.
# Usage: tools/screenshots/shoot.sh [build dir] [output dir]
# Environment: LANGS (locales, default "en_US ru_RU ja_JP ar_EG"),
# SCALES (default "1 2"), FORMAT (a "Convert to" text to store first).
set -eu
BUILD=${1:-build}
OUT=$(realpath -m "${2:-/tmp/pelorin-shots}")
PELORIN=$(realpath "$BUILD/bin/pelorin")
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1600x1200x24" "$0" "$@"
fi
mkdir -p "$OUT"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export XDG_RUNTIME_DIR=$WORK/runtime
mkdir -p "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

shoot() { # locale scale view
    local locale=$1 scale=$2 view=$3
    export XDG_CONFIG_HOME=$WORK/config-$locale-$scale-$view
    mkdir -p "$XDG_CONFIG_HOME"
    LANG=$locale.UTF-8 LC_ALL= LANGUAGE= QT_SCALE_FACTOR=$scale "$PELORIN" &
    local pid=$!
    local id=
    for _ in $(seq 1 200); do
        id=$(xdotool search --onlyvisible --name "^Zelk Pelorin" 2>/dev/null | head -1) && [ -n "$id" ] && break
        sleep 0.05
    done
    [ -n "$id" ] || { echo "no window for $locale"; kill $pid; return 1; }
    sleep 0.6
    if [ "$view" = large ]; then
        # A right click on a free area switches the view.
        xdotool mousemove --window "$id" 3 60 click 3
        sleep 0.6
    fi
    import -window "$id" "$OUT/pelorin-$view-${locale%%_*}-x$scale.png"
    kill $pid
    wait $pid 2>/dev/null || true
}

for locale in ${LANGS:-en_US ru_RU ja_JP ar_EG}; do
    for scale in ${SCALES:-1 2}; do
        for view in compact large; do
            shoot "$locale" "$scale" "$view"
        done
    done
done
ls "$OUT"
