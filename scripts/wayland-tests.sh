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
# shellcheck source=rig-common.sh
. "$here/rig-common.sh"
build=$(cd "${1:-build-tests}" && pwd)
shift || true

# In /tmp, not $TMPDIR: the session's user must be able to reach it.
stage=$(mktemp -d /tmp/fotomaru-wayland-tests.XXXXXX)
trap 'rm -rf "$stage"' EXIT
chmod 755 "$stage"

# One folder a label, each with its test programs, the program, and a CTest
# file naming them.
for label in wayland portal; do
  rig_stage_tests "$build" "$stage/$label" "$label"
done

# FOTOMARU_IDLE_SECONDS (a number, for bench/screencast-idle.sh) is handed in:
# the session starts with an empty environment.
idle="${FOTOMARU_IDLE_SECONDS:-}"
[[ "$idle" =~ ^[0-9]*$ ]] || { echo "FOTOMARU_IDLE_SECONDS must be a number" >&2; exit 2; }
run_ctest="${idle:+export FOTOMARU_IDLE_SECONDS=$idle && }$rig_run_ctest"
status=0
"$here/wayland-session.sh" bash -c "$run_ctest" \
  "$stage/wayland" "$@" || status=1
FOTOMARU_STANDIN_PRODUCER="$build/standin_producer" "$here/wayland-session.sh" --standin-portal bash -c "$run_ctest" \
  "$stage/portal" "$@" || status=1
exit $status
