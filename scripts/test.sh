#!/usr/bin/env bash
# Installs what is missing, builds Fotomaru with its tests (warnings as errors)
# and runs every test inside a private desktop session (see test-session.sh),
# then the Wayland pieces' tests inside the Wayland sessions (wayland-tests.sh)
# and the KDE tests inside the headless KDE Plasma session (kde-tests.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test
FOTOMARU_BUILD_DIR="${FOTOMARU_BUILD_DIR:-build-tests}" scripts/build.sh -DFOTOMARU_WERROR=ON "$@"
cd "${FOTOMARU_BUILD_DIR:-build-tests}"
status=0
# A test that fails is run once more: a few window-manager timings (a window's
# first placement under heavy load) are not ours to fix in a test; a real
# fault fails both runs.
../scripts/test-session.sh ctest --output-on-failure --timeout 600 --repeat until-pass:2 -LE '^(wayland|portal|kde)$' || status=1
../scripts/wayland-tests.sh . || status=1
../scripts/kde-tests.sh . || status=1
exit $status
