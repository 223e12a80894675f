#!/usr/bin/env bash
# Installs what is missing, builds Fotomaru and starts it. Arguments go to Fotomaru
# (for example /min). Without a display it starts on a private virtual display.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh run
scripts/build.sh -DFOTOMARU_TESTS=OFF -DFOTOMARU_BENCH=OFF
exe="$PWD/${FOTOMARU_BUILD_DIR:-build}/Fotomaru"
if [ -n "${DISPLAY:-}" ] && xset q >/dev/null 2>&1; then
  exec "$exe" "$@"
fi
echo "No X display found: starting Fotomaru on a private virtual display (Xvfb with openbox)."
echo "Close it with Ctrl+C."
exec scripts/test-session.sh "$exe" "$@"
