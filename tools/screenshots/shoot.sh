#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Pictures of the converter's window as a user sees it: compact and large
# view, in a few languages and at two scale factors, on a virtual display.
# Usage: tools/screenshots/shoot.sh [build dir] [output dir]
# Environment: LANGS (locales, default "en_US ru_RU ja_JP ar_EG"),
# SCALES (default "1 2"). In English it also takes the About window and the
# open "Convert to" list (their places are the English layout's).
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

start() { # locale scale name: sets pid and id
    export XDG_CONFIG_HOME=$WORK/config-$1-$2-$3
    mkdir -p "$XDG_CONFIG_HOME"
    LANG=$1.UTF-8 LC_ALL= LANGUAGE= QT_SCALE_FACTOR=$2 "$PELORIN" &
    pid=$!
    # One connection waits (--sync): clients that come and go while the
    # program connects can make the virtual display drop its connection.
    id=$(timeout 10 xdotool search --sync --onlyvisible --name "^Zelk Pelorin" 2>/dev/null | head -1)
    [ -n "$id" ] || { echo "no window for $1"; kill $pid; return 1; }
    sleep 0.6
}

stop() {
    kill $pid
    wait $pid 2>/dev/null || true
}

shoot() { # locale scale view
    local locale=$1 scale=$2 view=$3
    start "$locale" "$scale" "$view" || return 1
    if [ "$view" = large ]; then
        # A right click on a free area switches the view.
        xdotool mousemove --window "$id" 3 60 click 3
        sleep 0.6
    fi
    import -window "$id" "$OUT/pelorin-$view-${locale%%_*}-x$scale.png"
    stop
}

about() { # scale
    local scale=$1
    start en_US "$scale" about || return 1
    xdotool mousemove --window "$id" $((145 * scale)) $((8 * scale)) click 1
    sleep 0.5
    xdotool mousemove --window "$id" $((160 * scale)) $((30 * scale)) click 1
    sleep 0.8
    local about
    about=$(xdotool search --onlyvisible --name "^Version Information" 2>/dev/null | head -1)
    [ -n "$about" ] && import -window "$about" "$OUT/pelorin-about-x$scale.png"
    stop
}

list() { # the open "Convert to" list of the compact view
    start en_US 1 list || return 1
    eval "$(xdotool getwindowgeometry --shell "$id")"
    xdotool mousemove --window "$id" 200 205 click 1
    sleep 0.8
    import -window root -crop "$((WIDTH + 10))x$((HEIGHT + 360))+$X+$Y" "$OUT/pelorin-convert-to-list.png"
    stop
}

for locale in ${LANGS:-en_US ru_RU ja_JP ar_EG}; do
    for scale in ${SCALES:-1 2}; do
        for view in compact large; do
            shoot "$locale" "$scale" "$view"
        done
    done
done
for scale in ${SCALES:-1 2}; do
    about "$scale"
done
list
ls "$OUT"
