#!/usr/bin/env bash
# The ScreenCast streams while the program waits, on the stand-in desktop
# (scripts/wayland-tests.sh's portal session, a real PipeWire and the real
# portal front end, the desktop's screen changing 60 times a second): frames
# received and sent while idle, our process's processor time idle with the
# paused stream and with no stream, press to grabbed picture (the first press
# after the wait, then the median and worst of 15 presses 150 ms apart), and
# for comparison the streams opened at a press (connect to picture).
#
#   bench/screencast-idle.sh [BUILD_DIR] [IDLE_SECONDS]   (build-tests, 60)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build="${1:-build-tests}" seconds="${2:-60}"
FOTOMARU_IDLE_SECONDS="$seconds" "$here/scripts/wayland-tests.sh" "$build" -L '^portal$' \
  -R 'screencast_grabber' -V 2>&1 | grep -E 'idle [0-9]+ s:|opened at the press|Totals|FAIL!' | sed 's/^[0-9]*: //'
