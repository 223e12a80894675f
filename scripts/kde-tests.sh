#!/usr/bin/env bash
# Runs the KDE tests of a build (label "kde") inside the headless KDE Plasma
# session (see kde-session.sh), as root:
#  - with KWin's permission check off, the pictures against KWin's own and
#    the shortcut notice against KDE's portal and kglobalaccel;
#  - with KWin's permission check on, as on a real desktop, and the Debian
#    package made from the build seen at its installed places: KWin allows
#    its screenshot interface to the installed program (its menu entry names
#    it) and refuses it to any other copy, which then falls back to the
#    ScreenCast portal (test_kwin_permission).
# The session runs as an unprivileged user, and a build tree may lie where
# that user cannot read it: the test programs are copied into a temporary
# folder of their own first.
# Usage: kde-tests.sh [BUILD_DIR] [CTEST ARG ...]   (BUILD_DIR default build-tests)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=rig-common.sh
. "$here/rig-common.sh"
build=$(cd "${1:-build-tests}" && pwd)
shift || true

# In /tmp, not $TMPDIR: the session's user must be able to reach it.
stage=$(mktemp -d /tmp/fotomaru-kde-tests.XXXXXX)
trap 'rm -rf "$stage"' EXIT
chmod 755 "$stage"

rig_stage_tests "$build" "$stage/kde" kde

# The package, made from this build as the package test makes it.
"$here/package.sh" --from-build "$build" "$stage/package" >"$stage/package.log" 2>&1 ||
  { cat "$stage/package.log" >&2; exit 1; }
deb=("$stage"/package/fotomaru_*.deb)

status=0
"$here/kde-session.sh" bash -c "$rig_run_ctest" "$stage/kde" -E 'kwin_permission' "$@" || status=1
"$here/kde-session.sh" --kwin-checks --installed "${deb[0]}" bash -c "$rig_run_ctest" \
  "$stage/kde" -R 'kwin_permission' "$@" || status=1
exit $status
