#!/usr/bin/env bash
# Builds Fotomaru and every test with AddressSanitizer, UndefinedBehaviorSanitizer
# and LeakSanitizer into build-sanitize/, and runs the whole test suite inside a
# private desktop session (see test-session.sh). Any finding fails its test:
# UBSan stops at the first fault, ASan at the first bad access, LSan fails a
# program that ends with a leak (also the real program the tests start).
#
# Usage: scripts/test-sanitize.sh [CTEST ARGUMENTS...]   e.g. -L capture
# Faults inside system libraries are listed, each with its reason, in
# tests/sanitize/asan.supp (memory errors) and tests/sanitize/lsan.supp (leaks);
# nothing of our own may be suppressed there.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
scripts/install-deps.sh test
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
build_dir=build-sanitize
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" -DFOTOMARU_SANITIZE=ON -DFOTOMARU_BENCH=OFF >/dev/null
cmake --build "$build_dir" --parallel "$(nproc)"

# Children of the tests (the real program, its clipboard holder) inherit these.
# Full stacks for every allocation (slower), so that a suppression matches only
# the library frames it names.
export ASAN_OPTIONS="suppressions=$root/tests/sanitize/asan.supp:detect_leaks=1:fast_unwind_on_malloc=0:abort_on_error=0:halt_on_error=1:detect_stack_use_after_return=1:strict_string_checks=1:check_initialization_order=1"
export LSAN_OPTIONS="suppressions=$root/tests/sanitize/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
cd "$build_dir"
exec ../scripts/test-session.sh ctest --output-on-failure --timeout 900 "$@"
