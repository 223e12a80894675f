#!/usr/bin/env bash
# Runs the Wayland pieces' tests of a build inside the Wayland test sessions:
# the tests labelled "wayland" in the headless sway session with the wlroots
# portal backend, those labelled "portal" in the same session with the
# stand-in portal backend (see wayland-session.sh).
# The session runs as an unprivileged user when we are root, and a build tree
# may lie where that user cannot read it: the test programs are copied into a
# temporary folder of their own first.
# Usage: wayland-tests.sh [BUILD_DIR] [CTEST ARG ...]   (BUILD_DIR default build-tests)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build-tests}" && pwd)
shift || true

# In /tmp, not $TMPDIR: the session's user must be able to reach it.
stage=$(mktemp -d /tmp/fotomaru-wayland-tests.XXXXXX)
trap 'rm -rf "$stage"' EXIT
chmod 755 "$stage"

# One folder a label, each with its test programs, the program, and a CTest
# file naming them.
for label in wayland portal; do
  mkdir -p "$stage/$label"
  (cd "$build" && ctest --show-only=json-v1 -L "^$label\$") >"$stage/$label.json"
  /usr/bin/python3 - "$stage/$label.json" "$stage/$label" "$label" <<'EOF'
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
  cp "$build/Fotomaru" "$stage/$label/Fotomaru"
  chmod -R a+rX "$stage/$label"
done

# CTest writes its logs beside the test file: a folder of the session's own.
# FOTOMARU_IDLE_SECONDS (a number, for bench/screencast-idle.sh) is handed in:
# the session starts with an empty environment.
idle="${FOTOMARU_IDLE_SECONDS:-}"
[[ "$idle" =~ ^[0-9]*$ ]] || { echo "FOTOMARU_IDLE_SECONDS must be a number" >&2; exit 2; }
run_ctest="${idle:+export FOTOMARU_IDLE_SECONDS=$idle && }"'mkdir -p "$TMPDIR/ctest" && cp "$0/CTestTestfile.cmake" "$TMPDIR/ctest/" && cd "$TMPDIR/ctest" &&
  ctest --output-on-failure --timeout 300 "$@"'
status=0
"$here/wayland-session.sh" bash -c "$run_ctest" \
  "$stage/wayland" "$@" || status=1
FOTOMARU_STANDIN_PRODUCER="$build/standin_producer" "$here/wayland-session.sh" --standin-portal bash -c "$run_ctest" \
  "$stage/portal" "$@" || status=1
exit $status
