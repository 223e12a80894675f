# shellcheck shell=bash disable=SC2034
# The pieces the private desktop sessions (wayland-session.sh,
# kde-session.sh) and their test runners (wayland-tests.sh, kde-tests.sh)
# share. Sourced, never run. Each session copies this file into its folder,
# beside its own copy, as the session's user may not read the checkout.
# (rig_env and rig_run_ctest are for the scripts that source this.)

rig_common="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/rig-common.sh"

# ---------------------------------------------------------------------------
# Inside a session: as the session's user, within its private bus.
# ---------------------------------------------------------------------------

# The processes the session starts, ended in reverse order when it ends,
# each by its id; then the command's status is the session's.
rig_track_processes() {
  pids=()
  trap rig_end_processes EXIT INT TERM
}
rig_end_processes() {
  local rc=$? i
  for ((i=${#pids[@]}-1; i>=0; i--)); do kill -TERM "${pids[$i]}" 2>/dev/null || true; done
  for ((i=${#pids[@]}-1; i>=0; i--)); do
    for _ in $(seq 30); do kill -0 "${pids[$i]}" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "${pids[$i]}" 2>/dev/null || true
  done
  exit $rc
}

# The end of one of the session's logs (in $FOTOMARU_RIG_DIR/logs).
rig_show_log() { echo "--- $1"; tail -n 30 "$FOTOMARU_RIG_DIR/logs/$1" 2>/dev/null || true; }

# PipeWire with WirePlumber, for the session's screen streams.
rig_start_pipewire() {
  local logs="$FOTOMARU_RIG_DIR/logs"
  pipewire >"$logs/pipewire.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do [ -S "$XDG_RUNTIME_DIR/pipewire-0" ] && break; sleep 0.1; done
  [ -S "$XDG_RUNTIME_DIR/pipewire-0" ] || { rig_show_log pipewire.log >&2; fail "PipeWire did not start"; }
  wireplumber >"$logs/wireplumber.log" 2>&1 &
  pids+=($!)
}

# ---------------------------------------------------------------------------
# Outside: the session's user, folder and end.
# ---------------------------------------------------------------------------

# Makes the unprivileged user a session runs as, once.
rig_ensure_user() {
  id -u "$1" >/dev/null 2>&1 && return 0
  useradd --system --user-group --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$1" ||
    fail "cannot create the test user $1"
}

# Makes the session's folder (in /tmp, not $TMPDIR: the session's user must
# be able to reach it) with its home, runtime, temporary and log folders
# owned by OWNER, and ends the session's processes and removes the folder
# when this script ends. Sets rig (the folder), rig_id (the marker every
# process of the session carries in its environment) and rig_env (the
# environment the session starts with: nothing of the caller's but a path).
# Usage: rig_make NAME OWNER
rig_make() {
  rig=$(mktemp -d "/tmp/fotomaru-$1.XXXXXX")
  rig_id="$(basename "$rig")"
  rig_owner="$2"
  trap rig_cleanup EXIT INT TERM
  chmod 755 "$rig"
  mkdir -p "$rig/home/.config" "$rig/home/.local/share" "$rig/home/.local/state" "$rig/home/.cache" \
    "$rig/runtime" "$rig/tmp" "$rig/logs"
  install -m 644 "$rig_common" "$rig/rig-common.sh"
  chown -R "$rig_owner" "$rig/home" "$rig/runtime" "$rig/tmp" "$rig/logs"
  chmod 700 "$rig/runtime" "$rig/tmp"
  rig_env=(PATH="/usr/local/bin:/usr/bin:/bin" LANG=C.UTF-8
    HOME="$rig/home" XDG_CONFIG_HOME="$rig/home/.config" XDG_DATA_HOME="$rig/home/.local/share"
    XDG_STATE_HOME="$rig/home/.local/state" XDG_CACHE_HOME="$rig/home/.cache"
    XDG_RUNTIME_DIR="$rig/runtime" TMPDIR="$rig/tmp"
    FOTOMARU_RIG_INSIDE=1 FOTOMARU_RIG_ID="$rig_id" FOTOMARU_RIG_DIR="$rig")
}

# Every process of the session, found by the marker in its environment.
rig_session_pids() {
  local p
  for p in $(ps -u "$rig_owner" -o pid= 2>/dev/null); do
    [ "$p" = "$$" ] && continue
    tr '\0' '\n' 2>/dev/null <"/proc/$p/environ" | grep -qx "FOTOMARU_RIG_ID=$rig_id" && echo "$p"
  done
  return 0
}

# Keeps the logs where FOTOMARU_RIG_LOGS says, ends what the session left
# running one by one by id, and removes its folder.
rig_cleanup() {
  local rc=$? p
  if [ -n "${FOTOMARU_RIG_LOGS:-}" ]; then mkdir -p "$FOTOMARU_RIG_LOGS" && cp -r "$rig/logs/." "$FOTOMARU_RIG_LOGS/"; fi
  for p in $(rig_session_pids); do kill -TERM "$p" 2>/dev/null || true; done
  for _ in $(seq 30); do [ -z "$(rig_session_pids)" ] && break; sleep 0.1; done
  for p in $(rig_session_pids); do kill -KILL "$p" 2>/dev/null || true; done
  rm -rf "$rig"
  exit $rc
}

# ---------------------------------------------------------------------------
# The test runners.
# ---------------------------------------------------------------------------

# Copies the test programs of one CTest label, and the program, into FOLDER
# with a CTest file naming them, all readable by the session's user.
# Usage: rig_stage_tests BUILD_DIR FOLDER LABEL
rig_stage_tests() {
  local build="$1" folder="$2" label="$3"
  mkdir -p "$folder"
  (cd "$build" && ctest --show-only=json-v1 -L "^$label\$") >"$folder.json"
  /usr/bin/python3 - "$folder.json" "$folder" "$label" <<'EOF'
import json, os, shutil, sys
listing, folder, label = sys.argv[1:]
lines = []
for test in json.load(open(listing)).get("tests", []):
    program = test["command"][0]
    copy = os.path.join(folder, os.path.basename(program))
    shutil.copy2(program, copy)
    os.chmod(copy, 0o755)
    args = " ".join('"%s"' % a for a in [copy] + test["command"][1:])
    lines.append('add_test("%s" %s)' % (test["name"], args))
    lines.append('set_tests_properties("%s" PROPERTIES LABELS "%s")' % (test["name"], label))
open(os.path.join(folder, "CTestTestfile.cmake"), "w").write("\n".join(lines) + "\n")
EOF
  # The tests that start the program itself find it beside them.
  cp "$build/Fotomaru" "$folder/Fotomaru"
  chmod -R a+rX "$folder"
}

# The command a session runs for a staged folder ($0 inside it): CTest writes
# its logs beside the test file, so the file goes to a folder of the
# session's own first.
rig_run_ctest='mkdir -p "$TMPDIR/ctest" && cp "$0/CTestTestfile.cmake" "$TMPDIR/ctest/" && cd "$TMPDIR/ctest" &&
  ctest --output-on-failure --timeout 300 "$@"'
