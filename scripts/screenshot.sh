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
# A few images so the list is not empty.
for i in 1 2 3; do
  convert -size 64x64 xc:skyblue "$work/images/2026-12-0${i}_12-00-0${i}_00${i}_全画面(キー).png"
done
# The picture shows the image folder's path: where the system allows a private
# mount, the folder is shown at a user's usual place instead of this machine's
# temporary folder.
folder="$work/images"
run=("$work/Fotomaru")
shown=/home/player/Pictures/Fotomaru
if unshare -rm true 2>/dev/null; then
  folder=$shown
  run=(unshare -rm sh -c 'mount -t tmpfs tmpfs /home && mkdir -p "$1" && cp "$2"/*.png "$1"/ && exec "$3"' _
    "$shown" "$work/images" "$work/Fotomaru")
fi
{
  printf '\xEF\xBB\xBF[System]\r\n'
  printf 'Folder=%s\r\nTop2=40\r\nLeft2=40\r\n' "$folder"
  for kv in "$@"; do printf '%s\r\n' "$kv"; done
  printf '\r\n'
} >"$work/Fotomaru_ユーザー設定.ini"
scripts/test-session.sh bash -c '
  out=$1; shift
  "$@" & pid=$!
  for _ in $(seq 100); do id=$(xdotool search --class "^TForm1$" 2>/dev/null | head -1); [ -n "$id" ] && break; sleep 0.1; done
  sleep 2
  eval "$(xdotool getwindowgeometry --shell "$id")"
  # The frame: openbox parent of the client window.
  frame=$(xwininfo -id "$id" -tree | sed -n "s/^  Parent window id: \(0x[0-9a-f]*\).*/\1/p")
  import -window "$frame" "$out"
  kill $pid
' _ "$out" "${run[@]}"
echo "Wrote $out"
