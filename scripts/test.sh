#!/usr/bin/env bash
# Installs what is missing, builds Fotomaru with its tests (warnings as errors)
# and runs every test inside a private desktop session (see test-session.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test
FOTOMARU_BUILD_DIR="${FOTOMARU_BUILD_DIR:-build-tests}" scripts/build.sh -DFOTOMARU_WERROR=ON "$@"
cd "${FOTOMARU_BUILD_DIR:-build-tests}"
exec ../scripts/test-session.sh ctest --output-on-failure --timeout 600
