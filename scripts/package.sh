#!/usr/bin/env bash
# Builds Fotomaru's Debian package and checks it with lintian.
#
# Usage: scripts/package.sh
#   Installs what is missing, builds the program alone (Release) into
#   build-package/ (or FOTOMARU_BUILD_DIR) and writes the package there:
#   build-package/fotomaru_<version>_<architecture>.deb.
# Usage: scripts/package.sh --from-build BUILD_FOLDER OUTPUT_FOLDER
#   Makes the package from a build that already exists, into OUTPUT_FOLDER
#   (the package test makes it from the test build this way).
#
# Install the package with `apt install ./build-package/fotomaru_*.deb`,
# remove it with `apt remove fotomaru`.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = --from-build ]; then
  [ $# -eq 3 ] || { echo "usage: $0 --from-build BUILD_FOLDER OUTPUT_FOLDER" >&2; exit 2; }
  build=$2
  out=$3
else
  scripts/install-deps.sh package
  build="${FOTOMARU_BUILD_DIR:-build-package}"
  FOTOMARU_BUILD_DIR="$build" scripts/build.sh -DFOTOMARU_TESTS=OFF -DFOTOMARU_BENCH=OFF
  out=$build
fi
mkdir -p "$out"
out=$(cd "$out" && pwd)
rm -f "$out"/fotomaru_*.deb
(cd "$build" && cpack -G DEB -B "$out" >"$out/cpack.log") || { cat "$out/cpack.log" >&2; exit 1; }
deb=("$out"/fotomaru_*.deb)
[ ${#deb[@]} -eq 1 ] && [ -f "${deb[0]}" ] || { echo "CPack made no package:" >&2; cat "$out/cpack.log" >&2; exit 1; }

# Lintian prints every remark, informational and pedantic ones too; a warning or
# an error fails.
echo "lintian ${deb[0]##*/}:"
lintian --display-info --pedantic --fail-on error,warning "${deb[0]}"
echo "Package: ${deb[0]}"
