#!/usr/bin/env bash
# Takes pictures of the main window in colour themes, for the README.
# Usage: scripts/screenshot-themes.sh [OUTPUT_FOLDER [THEME ...]]
# Defaults: the folder docs/ and the themes "Windows" and "Carbon".
# Fotomaru runs from build/ (or $FOTOMARU_BUILD_DIR), built first when missing,
# inside the private test session (Xvfb, openbox), never on your own display.
# Each picture is docs/theme-<name>.png, e.g. theme-windows10-dark.png.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

if [ -z "${FOTOMARU_TEST_SESSION:-}" ]; then
  exec scripts/test-session.sh "$root/scripts/screenshot-themes.sh" "$@"
fi

out=${1:-docs}
shift || true
themes=("$@")
[ ${#themes[@]} -gt 0 ] || themes=("Windows" "Carbon")

command -v import >/dev/null || { echo "needs ImageMagick's import: scripts/install-deps.sh bench" >&2; exit 1; }
build_dir="${FOTOMARU_BUILD_DIR:-build}"
[ -x "$build_dir/Fotomaru" ] || scripts/build.sh
mkdir -p "$out"

for theme in "${themes[@]}"; do
  install=$(mktemp -d)
  # The settings file sits beside the executable, so each run gets its own copy.
  cp "$build_dir/Fotomaru" "$install/Fotomaru"
  printf '\xef\xbb\xbf[System]\r\nsThemeName=%s\r\n' "$theme" >"$install/Fotomaru_ユーザー設定.ini"
  "$install/Fotomaru" &
  pid=$!
  id=$(timeout 20 xdotool search --sync --onlyvisible --class TForm1 | head -n 1)
  # Let the window finish painting, with the pointer out of the way of hints.
  xdotool mousemove 0 0
  sleep 1
  name=$(printf '%s' "$theme" | tr '[:upper:]' '[:lower:]' | tr -cs 'a-z0-9' '-' | sed 's/-$//')
  import -frame -window "$id" "$out/theme-$name.png"
  echo "$out/theme-$name.png"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  rm -rf "$install"
done
