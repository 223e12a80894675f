#!/usr/bin/env bash
# Takes a picture of the real Fotomaru window (frame included) on a private
# virtual display, for the README.
# Usage: scripts/screenshot.sh OUT.png [KEY=VALUE ...]   (settings to start with)
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "$1"); shift
scripts/install-deps.sh bench >/dev/null
scripts/build.sh -DFOTOMARU_TESTS=OFF -DFOTOMARU_BENCH=OFF >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "${FOTOMARU_BUILD_DIR:-build}/Fotomaru" "$work/Fotomaru"
mkdir -p "$work/images"
{
  printf '\xEF\xBB\xBF[System]\r\n'
  printf 'Folder=%s\r\nTop2=40\r\nLeft2=40\r\n' "$work/images"
  for kv in "$@"; do printf '%s\r\n' "$kv"; done
  printf '\r\n'
} >"$work/Fotomaru_ユーザー設定.ini"
# A few images so the list is not empty.
for i in 1 2 3; do
  convert -size 64x64 xc:skyblue "$work/images/2026-12-0${i}_12-00-0${i}_00${i}_全画面(キー).png"
done
scripts/test-session.sh bash -c '
  "$1" & pid=$!
  for _ in $(seq 100); do id=$(xdotool search --class "^TForm1$" 2>/dev/null | head -1); [ -n "$id" ] && break; sleep 0.1; done
  sleep 2
  eval "$(xdotool getwindowgeometry --shell "$id")"
  # The frame: openbox parent of the client window.
  frame=$(xwininfo -id "$id" -tree | sed -n "s/^  Parent window id: \(0x[0-9a-f]*\).*/\1/p")
  import -window "$frame" "$2"
  kill $pid
' _ "$work/Fotomaru" "$out"
echo "Wrote $out"
