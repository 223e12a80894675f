#!/usr/bin/env bash
# One benchmark pass inside a private X session (started by scripts/bench.sh
# through scripts/test-session.sh). Paints the deterministic desktop, opens
# terminals with text, then measures Fotomaru against scrot and maim.
# Usage: bench/session.sh BUILD_DIR TAG RUNS
# Prints the benchmark's lines; "FIGURE key value" lines carry the results.
set -euo pipefail
build="$1" tag="$2" runs="$3"
here="$(cd "$(dirname "$0")" && pwd)"
bench="$build/bench/fotomaru_bench"
work="$FOTOMARU_TEST_SESSION/bench"
mkdir -p "$work/shots" "$work/kept" "$work/install"

pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -TERM "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
}
trap cleanup EXIT

# The desktop: a photo-like landscape, and terminals full of text on top.
"$bench" scene
geometry=$(xdpyinfo | awk '/dimensions:/ {print $2}')
width=${geometry%x*}
awk 'BEGIN { for (i = 1; i <= 400; i++)
  printf "%05d  capture %-8s  %08x  the quick brown fox jumps over the lazy dog  %6.2f%%\n",
         i, (i % 3 ? "ok" : "pending"), (i * 2654435761) % 4294967296, (i * 37 % 1000) / 10 }' >"$work/text.txt"
terminal() {  # columns rows x y
  xterm -geometry "$1x$2+$3+$4" -fa Monospace -fs 10 -bg '#101418' -fg '#d8dee9' \
    -e sh -c "cat '$work/text.txt'; exec sleep 100000" &
  pids+=($!)
}
terminal 110 45 80 60
terminal 90 30 $((width / 2)) 120
terminal 130 20 $((width / 3)) 700
for _ in $(seq 100); do
  [ "$(xdotool search --class xterm 2>/dev/null | wc -l)" -ge 3 ] && break
  sleep 0.1
done
sleep 1  # the terminals have drawn their text

echo "=== $tag: whole-desktop capture in one process (grab, cut, encode, safe write)"
"$bench" pipeline --format png --runs "$runs" --dir "$work/shots"
"$bench" pipeline --format jpeg --runs "$runs" --dir "$work/shots"

# Fotomaru itself, as installed: its settings beside its executable; the
# whole-desktop hotkey is PrtSc (list index 28), no sound, no size cap.
cp "$build/Fotomaru" "$work/install/Fotomaru"
start_fotomaru() {  # format index [install folder]
  local install="${2:-$work/install}"
  printf '[System]\nFolder=%s\nKey3Number=28\nKey3AddNumber=0\nPNGorJPGNumber=%s\nSoundEnabled=False\n' \
    "$work/shots" "$1" >"$install/Fotomaru_ユーザー設定.ini"
  "$install/Fotomaru" >"$work/fotomaru.log" 2>&1 &
  fotomaru=$!
  pids+=("$fotomaru")
  xdotool search --sync --class TForm1 >/dev/null
  sleep 1
}
stop_fotomaru() {
  kill -TERM "$fotomaru" 2>/dev/null || true
  wait "$fotomaru" 2>/dev/null || true
}

echo "=== $tag: hotkey press to file in place, against scrot and maim (turns interleaved)"
start_fotomaru 0
"$bench" race --tag "png.$tag" --runs "$runs" --dir "$work/shots" --keep "$work/kept" --pid "$fotomaru" \
  --case fotomaru-png "xdotool key Print" \
  --case scrot-png "scrot -o -q 20 $work/shots/scrot.png" \
  --case maim-png "maim $work/shots/maim.png"
stop_fotomaru
[ -f "$work/kept/fotomaru-png.png" ] && "$bench" sizecheck "$work/kept/fotomaru-png.png" --tag "hotkey-png.$tag"
start_fotomaru 1
"$bench" race --tag "jpeg.$tag" --runs "$runs" --dir "$work/shots" --keep "$work/kept" --pid "$fotomaru" \
  --case fotomaru-jpg "xdotool key Print" \
  --case scrot-jpg "scrot -o -q 90 $work/shots/scrot.jpg" \
  --case maim-jpg "maim -f jpg -m 9 $work/shots/maim.jpg"
stop_fotomaru
if command -v pngcheck >/dev/null && [ -f "$work/kept/fotomaru-png.png" ]; then
  pngcheck "$work/kept/fotomaru-png.png"
fi
# PNG on the other kinds of picture under the same terminals: a grainy
# photograph (a 3D game's scene gives such noise), a game scene, a desktop of
# text. scrot only: maim is slower than scrot on every one.
for kind in grainy game text; do
  echo "=== $tag: hotkey press to PNG file on the $kind desktop, against scrot"
  "$bench" scene --kind "$kind"
  sleep 0.5
  start_fotomaru 0
  "$bench" race --tag "png-$kind.$tag" --runs "$runs" --dir "$work/shots" --keep "$work/kept" \
    --case "fotomaru-png-$kind" "xdotool key Print" \
    --case "scrot-png-$kind" "scrot -o -q 20 $work/shots/scrot.png"
  stop_fotomaru
  [ -f "$work/kept/fotomaru-png-$kind.png" ] &&
    "$bench" sizecheck "$work/kept/fotomaru-png-$kind.png" --tag "hotkey-png-$kind.$tag"
done
"$bench" scene
# Presses timed from outside by the burst probe, whose window also stands for a
# game (it draws and confirms each draw with a round trip): one press, a burst
# of five and one of ten, 120 ms apart. The program is started afresh for
# each turn and left alone first, with no capture before the presses, as a
# player's program is when a fight starts. With FOTOMARU_BENCH_BEFORE_EXE (an
# earlier build of the program) the two take turns.
echo "=== $tag: presses to an idle program, press -> grab and the drawing window's longest wait (PNG)"
builds=(now)
if [ -n "${FOTOMARU_BENCH_BEFORE_EXE:-}" ]; then
  mkdir -p "$work/install-before"
  cp "$FOTOMARU_BENCH_BEFORE_EXE" "$work/install-before/Fotomaru"
  builds+=(before)
fi
for _ in $(seq "$runs"); do
  # The machine's own share: the drawing window alone beside the program
  # left idle, for about as long as a burst of ten and its saves take.
  start_fotomaru 0
  sleep "${FOTOMARU_BENCH_IDLE_SECONDS:-3}"
  "$build/bench/burst_probe" --dir "$work/shots" --presses 0 --quiet 6000 --tag "$tag" ||
    echo "drawing window alone: failed"
  stop_fotomaru
  for presses in 1 5 10; do
    for which in "${builds[@]}"; do
      rm -f "$work/shots/"*
      if [ "$which" = before ]; then start_fotomaru 0 "$work/install-before"; else start_fotomaru 0; fi
      sleep "${FOTOMARU_BENCH_IDLE_SECONDS:-3}"
      "$build/bench/burst_probe" --dir "$work/shots" --pid "$fotomaru" --presses "$presses" --gap 120 \
        --tag "$which.$presses.$tag" || echo "burst $which: failed"
      stop_fotomaru
    done
  done
done
# The same bursts while another program keeps one core busy at the ordinary
# priority, as a game that takes a whole core does (4K only).
if [ "$tag" = 3840x2160 ]; then
  echo "=== $tag: presses to an idle program with one core kept busy by another program"
  for _ in $(seq "$runs"); do
    for presses in 5 10; do
      rm -f "$work/shots/"*
      start_fotomaru 0
      (while :; do :; done) &
      busy=$!
      pids+=("$busy")
      sleep "${FOTOMARU_BENCH_IDLE_SECONDS:-3}"
      "$build/bench/burst_probe" --dir "$work/shots" --pid "$fotomaru" --presses "$presses" --gap 120 \
        --tag "busy.$presses.$tag" || echo "burst busy: failed"
      kill -TERM "$busy" 2>/dev/null || true
      wait "$busy" 2>/dev/null || true
      stop_fotomaru
    done
  done
fi

# The last files of each command, for a look (scripts/bench.sh keeps them in bench-results/).
if [ -n "${FOTOMARU_BENCH_OUT:-}" ]; then
  mkdir -p "$FOTOMARU_BENCH_OUT/$tag"
  cp "$work/kept/"* "$FOTOMARU_BENCH_OUT/$tag/" 2>/dev/null || true
fi
