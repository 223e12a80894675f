#!/usr/bin/env bash
# Kill at any moment: starts the real Fotomaru again and again and ends it with
# SIGKILL at a random moment while it saves captures and writes its settings,
# then checks after every kill that nothing was lost or left half-written:
#
#  - the settings file is whole: the byte-order mark, "[System]", every key,
#    CR LF line ends, the closing empty line; it is the content before the run
#    or one that the run wrote (only the keys that the clicks change may differ);
#  - every file of the image folder and of the trash whose name the image list
#    would show (*.png, *.jpg in any letter case) decodes completely (pngcheck,
#    djpeg), and every file in the trash has its .trashinfo record;
#  - anything else in the image folder is a hidden temporary file of the image
#    writer (".<name>.<random>.part"), which the list never shows.
#
# What runs meanwhile: the interval timer in seconds mode at 1 second on a fixed
# rectangle (half of the rounds as PNG, half as JPEG; every fourth round with a
# size cap of 0 MB, so every capture also moves images to the trash), and
# xdotool clicking the three clipboard check boxes (each click rewrites the
# settings file) and pressing the fixed-rectangle hotkey (F9) at random. Kills
# land anywhere from start-up to a few seconds in. At the end the program is
# started once more, must capture, and must close cleanly with exit code 0.
#
# Usage: scripts/kill-test.sh [KILLS] [MAX_SECONDS]   (default 300 kills, at most 1800 s)
# FOTOMARU_BUILD_DIR picks the build to test (default build; built when missing).
# Runs inside its own private desktop session (test-session.sh); exit code 0 when
# every check held.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
if [ -z "${FOTOMARU_TEST_SESSION:-}" ]; then
  scripts/install-deps.sh test
  build_dir="${FOTOMARU_BUILD_DIR:-build}"
  [ -x "$build_dir/Fotomaru" ] || FOTOMARU_BUILD_DIR="$build_dir" scripts/build.sh -DFOTOMARU_TESTS=OFF -DFOTOMARU_BENCH=OFF
  export FOTOMARU_KILL_EXE="$root/$build_dir/Fotomaru"
  exec scripts/test-session.sh "$root/scripts/kill-test.sh" "$@"
fi

kills="${1:-300}"
max_seconds="${2:-1800}"
work="$FOTOMARU_TEST_SESSION/kill-test"
app="$work/app"
images="$work/images"
settings="$app/Fotomaru_ユーザー設定.ini"
trash="$XDG_DATA_HOME/Trash"
mkdir -p "$app" "$images"
cp "$FOTOMARU_KILL_EXE" "$app/Fotomaru"
: >"$work/program.log"

failures=0
fail() {
  echo "FAIL (kill $round): $*" >&2
  failures=$((failures + 1))
}

# The keys the clicks change; every other line must stay as it was.
toggled='^(ToClipboard1Enabled|ToClipboard2Enabled|ToClipboard3Enabled)='

write_settings() { # format(0 png, 1 jpg) cap(0 off, 1 on at 0 MB)
  {
    printf '\xEF\xBB\xBF[System]\r\n'
    printf '%s\r\n' "blTimerSecMode=1" "Folder=$images" "X=400" "Y=250" "H=300" "W=500" \
      "PNGorJPGNumber=$1" "TimerNumber=0" "TimerEnabled=1" "FolderCapacityEnabled=$2" \
      "FolderCapacitySize=0" "Key1Number=10" "Key1AddNumber=0" "ToClipboard1Enabled=0" "ToClipboard2Enabled=0" \
      "ToClipboard3Enabled=0"
    printf '\r\n'
  } >"$settings"
}

# The settings file with the toggled keys' values masked.
masked() {
  sed -E "s/${toggled}[01]\r\$/\\1=*\r/" "$1"
}

check_settings() {
  if [ ! -s "$settings" ]; then
    fail "the settings file is missing or empty"
    return
  fi
  local bytes
  bytes=$(head -c 3 "$settings" | od -An -tx1 | tr -d ' \n')
  [ "$bytes" = efbbbf ] || fail "the settings file does not start with the byte-order mark"
  [ "$(tail -c 4 "$settings" | od -An -tx1 | tr -d ' \n')" = 0d0a0d0a ] ||
    fail "the settings file does not end with its empty line (truncated?)"
  local line n=0
  while IFS= read -r line; do
    n=$((n + 1))
    line=${line%$'\r'}
    [ $n -eq 1 ] && line=${line#$'\xEF\xBB\xBF'}
    case "$line" in
      "[System]" | "") ;;
      *=*) [[ "$line" =~ ^[A-Za-z0-9]+= ]] || fail "a line that is no key: $line" ;;
      *) fail "a broken line in the settings file: $line" ;;
    esac
  done <"$settings"
  for key in ToClipboard1Enabled ToClipboard2Enabled ToClipboard3Enabled; do
    grep -Eq "^$key=[01]"$'\r'"\$" "$settings" || fail "$key is missing or not 0/1"
  done
  # Old or new: apart from the clicked keys, exactly the content before the round.
  if ! cmp -s <(masked "$settings") <(masked "$work/settings.before"); then
    fail "the settings file is neither the old nor a newly written content"
    diff <(masked "$work/settings.before" | cat -A) <(masked "$settings" | cat -A) | head -20 >&2 || true
  fi
}

decodes() { # path
  case "${1,,}" in
    *.png) pngcheck -q "$1" >/dev/null 2>&1 ;;
    *.jpg) local err
      err=$(djpeg "$1" 2>&1 >/dev/null) && [ -z "$err" ] ;;
  esac
}

parts_left=0
# Images already found whole (an image never changes once it has its name).
declare -A whole=()
settings_parts_left=0
orphan_records=0
check_images() {
  local f name
  for f in "$images"/* "$images"/.[!.]*; do
    [ -e "$f" ] || continue
    name=${f##*/}
    if [[ "${name,,}" =~ \.(png|jpg)$ ]]; then
      [ -f "$f" ] || { fail "$name is not a file"; continue; }
      [ -n "${whole[$f]+set}" ] && continue
      if decodes "$f"; then whole[$f]=1; else fail "$name does not decode completely ($(stat -c %s "$f") bytes)"; fi
    elif [[ "$name" =~ ^\..+\.(png|jpg)\.[0-9a-z]+\.part$ ]]; then
      parts_left=$((parts_left + 1))
      rm -f "$f" # counted; a clean folder for the next round
    else
      fail "an unexpected file in the image folder: $name"
    fi
  done
  # The settings writer's own temporary files ("<settings file>.XXXXXX") beside it.
  for f in "$settings".?*; do
    [ -e "$f" ] || continue
    settings_parts_left=$((settings_parts_left + 1))
    rm -f "$f"
  done
  [ -d "$trash/files" ] || return 0
  for f in "$trash/info"/*.trashinfo; do
    [ -e "$f" ] || continue
    name=${f##*/}
    name=${name%.trashinfo}
    if [ ! -e "$trash/files/$name" ] && [ ! -L "$trash/files/$name" ]; then
      orphan_records=$((orphan_records + 1))
      rm -f "$f"
    fi
  done
  for f in "$trash/files"/* "$trash/files"/.[!.]*; do
    [ -e "$f" ] || continue
    name=${f##*/}
    [ -f "$trash/info/$name.trashinfo" ] || fail "$name is in the trash without its record"
    if [[ "${name,,}" =~ \.(png|jpg)$ ]] && [ -z "${whole[$f]+set}" ]; then
      if decodes "$f"; then whole[$f]=1; else fail "$name in the trash does not decode completely"; fi
    fi
  done
}

count_images() {
  local n=0 f
  for f in "$images"/*.png "$images"/*.jpg "$trash/files"/*.png "$trash/files"/*.jpg; do
    [ -e "$f" ] && n=$((n + 1))
  done
  echo $n
}

# Where the clipboard check boxes lie in the main window (client pixels).
boxes=("422 179" "422 413" "695 149")
clicker() { # pid of the program
  local win=""
  while kill -0 "$1" 2>/dev/null; do
    [ -n "$win" ] || win=$(xdotool search --pid "$1" --class TForm1 2>/dev/null | head -n1 || true)
    if [ -n "$win" ]; then
      action=$((RANDOM % 4))
      if [ $action -eq 3 ]; then
        xdotool key F9 2>/dev/null || true # the fixed-rectangle hotkey
      else
        # shellcheck disable=SC2086
        xdotool mousemove --window "$win" ${boxes[$action]} click 1 2>/dev/null || win=""
      fi
    fi
    sleep "0.$(printf '%02d' $((5 + RANDOM % 25)))"
  done
}

start=$SECONDS
round=0
settings_changed=0
echo "kill test: up to $kills kills, at most ${max_seconds}s"
while [ $round -lt "$kills" ] && [ $((SECONDS - start)) -lt "$max_seconds" ]; do
  round=$((round + 1))
  if [ $((round % 16)) -eq 1 ]; then
    write_settings $(((round / 16) % 2)) 0 # a fresh file now and then: both formats
  fi
  if [ $((round % 4)) -eq 0 ]; then
    sed -i -E 's/^FolderCapacityEnabled=[01]\r$/FolderCapacityEnabled=1\r/' "$settings"
  else
    sed -i -E 's/^FolderCapacityEnabled=[01]\r$/FolderCapacityEnabled=0\r/' "$settings"
  fi
  cp "$settings" "$work/settings.before"
  "$app/Fotomaru" >>"$work/program.log" 2>&1 &
  pid=$!
  clicker "$pid" &
  clicker_pid=$!
  # Anywhere from the first instructions to a few seconds of captures.
  sleep "$((RANDOM % 5)).$(printf '%03d' $((RANDOM % 1000)))"
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  wait "$clicker_pid" 2>/dev/null || true
  check_settings
  cmp -s "$settings" "$work/settings.before" || settings_changed=$((settings_changed + 1))
  check_images
done
kills_done=$round
captures=$(count_images)

# Once more without a kill: it must still start, capture and close cleanly.
round="final"
write_settings 0 0
cp "$settings" "$work/settings.before"
before=$(count_images)
"$app/Fotomaru" >>"$work/program.log" 2>&1 &
pid=$!
win=""
for _ in $(seq 100); do
  win=$(xdotool search --pid "$pid" --class TForm1 2>/dev/null | head -n1 || true)
  [ -n "$win" ] && break
  sleep 0.1
done
sleep 3.5
[ "$(count_images)" -gt "$before" ] || fail "no capture after the kills"
if [ -n "$win" ]; then
  xdotool windowactivate --sync "$win" key --clearmodifiers alt+F4 2>/dev/null || true
fi
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then
  fail "the program did not close"
  kill -KILL "$pid" 2>/dev/null || true
fi
rc=0
wait "$pid" || rc=$?
[ "$rc" -eq 0 ] || fail "the program ended with exit code $rc"
check_images
# A clean close writes the geometry and the theme: still one whole file.
grep -q '^sThemeName=' "$settings" || fail "the close did not write the settings"

echo "kills: $kills_done in $((SECONDS - start))s; rounds whose clicks rewrote the settings: $settings_changed;" \
  "images saved and checked: $captures" \
  "(in the folder and the trash); hidden temporary image files left by kills: $parts_left;" \
  "temporary settings files left: $settings_parts_left; trash records without their file: $orphan_records;" \
  "failures: $failures"
[ "$failures" -eq 0 ]
