#!/usr/bin/env bash
# Configures and builds Fotomaru (Release) into build/. Extra arguments go to CMake
# (-DFOTOMARU_TESTS=OFF -DFOTOMARU_BENCH=OFF builds the program alone).
set -euo pipefail
cd "$(dirname "$0")/.."
# Paths relative to the checkout let ccache share results between checkouts.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
build_dir="${FOTOMARU_BUILD_DIR:-build}"
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
cmake --build "$build_dir" --parallel "$(nproc)"
