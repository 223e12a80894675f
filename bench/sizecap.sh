#!/usr/bin/env bash
# The size cap over a full folder, timed from outside the program: does the
# window still grab hotkey presses at once while the cap moves thousands of
# images to the trash? Runs inside a private X session:
#
#   scripts/test-session.sh bench/sizecap.sh BUILD_DIR [IMAGES] [CAP_MB] [PRESSES] [GAP_MS]
#
# The image folder holds IMAGES older images of 100 KiB (JPEG by name, so that
# the burst probe, which counts PNG files, sees only the new captures), the
# size cap is on at CAP_MB; 10,000 images and 500 MB leave 4,880 to move. The
# burst probe's first press (unmeasured) is the capture that sets the cap to
# work; its PRESSES presses GAP_MS apart follow at once, each timed from the
# press to the moment its picture was grabbed. Prints the probe's lines, how
# long the cap took and where its presses fell.
set -euo pipefail
build="$(cd "$1" && pwd)" images="${2:-10000}" cap="${3:-500}" presses="${4:-15}" gap="${5:-500}"
work="$(mktemp -d "${FOTOMARU_TEST_SESSION:-${TMPDIR:-/tmp}}/sizecap.XXXXXX")"
mkdir -p "$work/shots" "$work/install"

pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -TERM "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# The old images: capture-like names from 2020 on, oldest first, 100 KiB each.
(cd "$work/shots" && for i in $(seq 0 $((images - 1))); do
  printf '2020-01-01_%02d-%02d-%02d_000_全画面(キー).jpg\0' $((i / 3600)) $((i / 60 % 60)) $((i % 60))
done | xargs -0 truncate -s 102400)
export XDG_DATA_HOME="$work/data"  # a trash of its own
mkdir -p "$XDG_DATA_HOME"

# PrtSc (list index 28) captures the whole desktop as PNG; no sound; the cap on.
cp "$build/Fotomaru" "$work/install/Fotomaru"
printf '[System]\nFolder=%s\nKey3Number=28\nKey3AddNumber=0\nPNGorJPGNumber=0\nSoundEnabled=False\nFolderCapacityEnabled=1\nFolderCapacitySize=%s\n' \
  "$work/shots" "$cap" >"$work/install/Fotomaru_ユーザー設定.ini"
"$work/install/Fotomaru" >"$work/fotomaru.log" 2>&1 &
fotomaru=$!
pids+=("$fotomaru")
# The cap's notice comes at every start with the cap on: OK, as the user presses it.
for _ in $(seq 200); do
  notice=$(xdotool search --all --onlyvisible --pid "$fotomaru" --name '^Fotomaru$' 2>/dev/null | head -1 || true)
  [ -n "$notice" ] && break
  sleep 0.1
done
[ -n "$notice" ] || { echo "sizecap: the cap's notice did not come (is the cap on?)" >&2; exit 1; }
xdotool windowactivate --sync "$notice" key Return
xdotool search --sync --class TForm1 >/dev/null
sleep 1

# How many old images are left, every 200 ms (counting 10,000 names takes a
# core's while; more often would slow the program measured), to tell when the cap ended.
(while :; do
  printf '%s %s\n' "$(date +%s%3N)" "$(find "$work/shots" -name '*.jpg' | wc -l)"
  sleep 0.2
done) >"$work/left.log" &
pids+=($!)
start_ms=$(date +%s%3N)
"$build/bench/burst_probe" --dir "$work/shots" --pid "$fotomaru" --presses "$presses" --gap "$gap" --warmup 1 \
  --tag sizecap --timeout 300
end_ms=$(date +%s%3N)
sleep 1
kill -TERM "${pids[-1]}" 2>/dev/null || true
wait "${pids[-1]}" 2>/dev/null || true
unset 'pids[-1]'

left=$(find "$work/shots" -name '*.jpg' | wc -l)
trashed=$(find "$XDG_DATA_HOME/Trash/files" -type f 2>/dev/null | wc -l)
# The cap was at work from the first sample with fewer old images to the last change.
awk -v images="$images" -v start="$start_ms" -v end="$end_ms" '
  { if ($2 < images && !began) { began = $1 } if ($2 != last) { changed = $1; last = $2 } }
  END { printf "size cap: at work from %d ms to %d ms after the probe started; the probe pressed until %d ms\n",
               began - start, changed - start, end - start }' "$work/left.log"
echo "size cap: $trashed images in the trash, $left old images left (of $images)"
echo "FIGURE sizecap.trashed $trashed"
