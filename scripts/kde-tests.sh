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
build=$(cd "${1:-build-tests}" && pwd)
shift || true

# In /tmp, not $TMPDIR: the session's user must be able to reach it.
stage=$(mktemp -d /tmp/fotomaru-kde-tests.XXXXXX)
trap 'rm -rf "$stage"' EXIT
chmod 755 "$stage"

mkdir -p "$stage/kde"
(cd "$build" && ctest --show-only=json-v1 -L '^kde$') >"$stage/kde.json"
/usr/bin/python3 - "$stage/kde.json" "$stage/kde" <<'EOF'
import json, os, shutil, sys
listing, folder = sys.argv[1:]
lines = []
for test in json.load(open(listing)).get("tests", []):
    program = test["command"][0]
    copy = os.path.join(folder, os.path.basename(program))
    shutil.copy2(program, copy)
    os.chmod(copy, 0o755)
    args = " ".join('"%s"' % a for a in [copy] + test["command"][1:])
    lines.append('add_test("%s" %s)' % (test["name"], args))
    lines.append('set_tests_properties("%s" PROPERTIES LABELS "kde")' % test["name"])
open(os.path.join(folder, "CTestTestfile.cmake"), "w").write("\n".join(lines) + "\n")
EOF
# The tests that start the program itself find it beside them.
cp "$build/Fotomaru" "$stage/kde/Fotomaru"
chmod -R a+rX "$stage/kde"

# The package, made from this build as the package test makes it.
"$here/package.sh" --from-build "$build" "$stage/package" >"$stage/package.log" 2>&1 ||
  { cat "$stage/package.log" >&2; exit 1; }
deb=("$stage"/package/fotomaru_*.deb)

# CTest writes its logs beside the test file: a folder of the session's own.
run_ctest='mkdir -p "$TMPDIR/ctest" && cp "$0/CTestTestfile.cmake" "$TMPDIR/ctest/" && cd "$TMPDIR/ctest" &&
  ctest --output-on-failure --timeout 300 "$@"'
status=0
"$here/kde-session.sh" bash -c "$run_ctest" "$stage/kde" -E 'kwin_permission' "$@" || status=1
"$here/kde-session.sh" --kwin-checks --installed "${deb[0]}" bash -c "$run_ctest" \
  "$stage/kde" -R 'kwin_permission' "$@" || status=1
exit $status
