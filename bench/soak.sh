#!/usr/bin/env bash
# Long run: the real Fotomaru with the interval timer at 1 second (seconds mode)
# on a fixed rectangle, copying each capture to the clipboard and playing a
# tone after it, for a bounded time; then an accelerated run (bench/soak_captures.cpp) that drives many
# captures through the same tick handler in one process, with the size cap
# moving the oldest images to the real trash.
#
# Both report resident memory (RSS), open file descriptors, shared-memory
# segments and X resources (xrestop, summed over the process's connections)
# along the way, and check at the end that every capture's file is present (in
# the image folder or the trash) and decodes completely. The run fails when a
# file is missing or broken, when an error was shown, or when RSS, descriptors
# or X resources grew between the first quarter and the end (RSS by more than
# SOAK_RSS_SLACK_KB, default 4096 KB).
#
# Usage: bench/soak.sh [SECONDS] [CAPTURES]
#   SECONDS   length of the real program's run (default 900 = 15 minutes; 60 for a quick check)
#   CAPTURES  captures of the accelerated run (default 10000; 0 skips it)
# FOTOMARU_BUILD_DIR picks the build (default build, Release, built as needed).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
if [ -z "${FOTOMARU_TEST_SESSION:-}" ]; then
  scripts/install-deps.sh bench
  build_dir="${FOTOMARU_BUILD_DIR:-build}"
  FOTOMARU_BUILD_DIR="$build_dir" scripts/build.sh -DFOTOMARU_TESTS=OFF -DFOTOMARU_BENCH=ON >/dev/null
  export FOTOMARU_SOAK_BUILD="$root/$build_dir"
  exec scripts/test-session.sh "$root/bench/soak.sh" "$@"
fi

seconds="${1:-900}"
captures="${2:-10000}"
slack="${SOAK_RSS_SLACK_KB:-4096}"
work="$FOTOMARU_TEST_SESSION/soak"
app="$work/app"
images="$work/images"
settings="$app/Fotomaru_ユーザー設定.ini"
mkdir -p "$app" "$images"
cp "$FOTOMARU_SOAK_BUILD/Fotomaru" "$app/Fotomaru"
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Resources of one process: rss_kb fds shm x_resources
figures() { # pid
  local rss fds shm xres
  rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$1/status" 2>/dev/null || echo -1)
  fds=$(ls "/proc/$1/fd" 2>/dev/null | wc -l)
  shm=$(grep -c '/SYSV' "/proc/$1/maps" 2>/dev/null || true)
  xres=$(xrestop -b -m 1 2>/dev/null | awk -v pid="$1" '
    /^[^\t]/ { line = $0; gsub(/ /, "", line); mine = index(line, "PID:" pid ")") > 0; next }
    mine && $0 !~ /res_base|res_mask|bytes/ { split($0, kv, ":"); n += kv[2] + 0 }
    END { print n + 0 }')
  echo "$rss $fds ${shm:-0} $xres"
}

{
  printf '\xEF\xBB\xBF[System]\r\n'
  printf '%s\r\n' "blTimerSecMode=1" "Folder=$images" "X=500" "Y=330" "H=300" "W=400" "PNGorJPGNumber=0" \
    "TimerNumber=0" "TimerEnabled=1" "ToClipboard1Enabled=1" "SoundEnabled=1" "SoundName=中ラ"
  printf '\r\n'
} >"$settings"

echo "== real program: interval timer at 1 s for ${seconds}s"
inotifywait -q -m -e moved_to --format '%f' "$images" >"$work/created.txt" 2>/dev/null &
watcher=$!
sleep 0.5
"$app/Fotomaru" >"$work/program.log" 2>&1 &
pid=$!
start=$SECONDS
quarter=$((seconds / 4))
printf '%8s %9s %9s %4s %4s %6s\n' seconds captures rss_kb fds shm x_res
base=""
last=""
next=0
while [ $((SECONDS - start)) -lt "$seconds" ]; do
  kill -0 "$pid" 2>/dev/null || { fail "the program ended during the run"; break; }
  elapsed=$((SECONDS - start))
  if [ "$elapsed" -ge "$next" ]; then
    read -r rss fds shm xres < <(figures "$pid")
    printf '%8d %9d %9d %4d %4d %6d\n' "$elapsed" "$(grep -c . "$work/created.txt" || true)" "$rss" "$fds" "$shm" "$xres"
    [ -z "$base" ] && [ "$elapsed" -ge "$quarter" ] && base="$rss $fds $xres"
    last="$rss $fds $xres"
    next=$((elapsed + (seconds >= 300 ? 30 : 10)))
  fi
  sleep 1
done
read -r rss fds shm xres < <(figures "$pid")
printf '%8d %9d %9d %4d %4d %6d\n' "$((SECONDS - start))" "$(grep -c . "$work/created.txt" || true)" "$rss" "$fds" "$shm" "$xres"
last="$rss $fds $xres"
win=$(xdotool search --pid "$pid" --class TForm1 2>/dev/null | head -n1 || true)
[ -n "$win" ] && xdotool windowactivate --sync "$win" key --clearmodifiers alt+F4 2>/dev/null || true
for _ in $(seq 150); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then
  fail "the program did not close"
  kill -KILL "$pid"
fi
rc=0
wait "$pid" || rc=$?
[ "$rc" -eq 0 ] || fail "the program ended with exit code $rc"
sleep 0.5
kill "$watcher" 2>/dev/null || true
wait "$watcher" 2>/dev/null || true

saved=0 missing=0 broken=0
while IFS= read -r name; do
  saved=$((saved + 1))
  f="$images/$name"
  if [ ! -f "$f" ]; then
    missing=$((missing + 1))
  elif ! pngcheck -q "$f" >/dev/null 2>&1; then
    broken=$((broken + 1))
  fi
done <"$work/created.txt"
echo "real program: ${seconds}s, captures saved: $saved, missing: $missing, not whole: $broken," \
  "files in the folder: $(ls "$images" | wc -l)"
[ "$saved" -ge $((seconds * 9 / 10)) ] || fail "only $saved captures in ${seconds}s"
[ "$missing" -eq 0 ] && [ "$broken" -eq 0 ] || fail "captures missing or broken"
read -r rss0 fds0 xres0 <<<"${base:-$last}"
read -r rss1 fds1 xres1 <<<"$last"
echo "real program: RSS ${rss0} KB after the first quarter, ${rss1} KB at the end;" \
  "descriptors $fds0 -> $fds1; X resources $xres0 -> $xres1"
[ $((rss1 - rss0)) -le "$slack" ] || fail "RSS grew by $((rss1 - rss0)) KB"
[ "$fds1" -le "$fds0" ] || fail "open descriptors grew"
[ "$xres1" -le "$xres0" ] || fail "X resources grew"

if [ "$captures" -gt 0 ]; then
  echo "== accelerated: $captures captures through the timer's tick handler"
  report=$((captures >= 4000 ? 1000 : (captures >= 4 ? captures / 4 : 1)))
  set +e
  "$FOTOMARU_SOAK_BUILD/bench/soak_captures" --captures "$captures" --report-every "$report" | tee "$work/accelerated.txt"
  rc=${PIPESTATUS[0]}
  set -e
  [ "$rc" -eq 0 ] || fail "the accelerated run reported missing, broken or failed captures"
  # Columns: captures rss_kb fds shm x_res x_bytes ms/capture; the first quarter against the end.
  awk -v q=$((captures / 4)) -v slack="$slack" '
    $1 ~ /^[0-9]+$/ && NF == 7 { if (!b && $1 >= q) { b = 1; r0 = $2; f0 = $3; x0 = $5 } r1 = $2; f1 = $3; x1 = $5 }
    END {
      printf "accelerated: RSS %d KB after the first quarter, %d KB at the end; descriptors %d -> %d; X resources %d -> %d\n", r0, r1, f0, f1, x0, x1
      exit !(r1 - r0 <= slack && f1 <= f0 && x1 <= x0)
    }' "$work/accelerated.txt" || fail "the accelerated run grew"
fi

echo "soak: failures: $failures"
[ "$failures" -eq 0 ]
