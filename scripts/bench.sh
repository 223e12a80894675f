#!/usr/bin/env bash
# Benchmarks Fotomaru's captures against scrot and maim on private X sessions
# (a 3840x2160 screen, then the two-monitor 3200x1080 desktop): the hotkey on
# a landscape desktop (PNG and JPEG) and on grainy, game and text desktops
# (PNG), presses to an idle program (1, 5 and 10) with the longest wait of a
# drawing window standing for a game (at 4K also with one core kept busy by
# another program, as by a game that takes a whole core), then the PNG and JPEG encoders in
# memory on the same pictures. Prints a summary with medians, worst turns and
# ratios. Installs what it needs and builds first.
# Usage: scripts/bench.sh [RUNS]      (RUNS: turns of each measurement, default 7)
# It builds into build-bench/ (or into FOTOMARU_BUILD_DIR when set).
# FOTOMARU_BENCH_BEFORE=REF (a git revision, e.g. main) also builds the program
# as it was at REF into build-bench-before/ and runs the burst with both, in turns.
# The full output goes to bench-results/ (FIGURE lines: bench-results/figures.txt).
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-7}"
scripts/install-deps.sh bench
if [ -n "${FOTOMARU_BUILD_DIR:-}" ]; then
  build="$FOTOMARU_BUILD_DIR"  # an existing build (tests or not)
  FOTOMARU_BUILD_DIR="$build" scripts/build.sh -DFOTOMARU_BENCH=ON
else
  build="build-bench"
  FOTOMARU_BUILD_DIR="$build" scripts/build.sh -DFOTOMARU_TESTS=OFF -DFOTOMARU_BENCH=ON
fi
build="$(cd "$build" && pwd)"
if [ -n "${FOTOMARU_BENCH_BEFORE:-}" ]; then
  before="$PWD/build-bench-before"
  rm -rf "$before/src"
  mkdir -p "$before/src"
  git archive "$FOTOMARU_BENCH_BEFORE" | tar -x -C "$before/src"
  (cd "$before/src" && CCACHE_BASEDIR="$PWD" FOTOMARU_BUILD_DIR="$before/build" \
    scripts/build.sh -DFOTOMARU_TESTS=OFF -DFOTOMARU_BENCH=OFF)
  export FOTOMARU_BENCH_BEFORE_EXE="$before/build/Fotomaru"
fi
out="bench-results"
mkdir -p "$out"
log="$out/bench.log"
: >"$log"
{
  echo "machine: $(nproc) cores, $(awk '{print "load " $1 " " $2 " " $3}' /proc/loadavg) at start"
  export FOTOMARU_BENCH_OUT="$PWD/$out"
  FOTOMARU_SESSION_SCREEN=3840x2160 scripts/test-session.sh bench/session.sh "$build" 3840x2160 "$runs"
  scripts/test-session.sh bench/session.sh "$build" 3200x1080 "$runs"
  "$build/bench/fotomaru_bench" encode --runs "$runs" --scene photo,grainy,game,text
  "$build/bench/fotomaru_bench" count --runs "$runs"
  echo "machine: $(awk '{print "load " $1 " " $2 " " $3}' /proc/loadavg) at the end"
} 2>&1 | tee "$log" | grep -v '^FIGURE '
grep '^FIGURE ' "$log" >"$out/figures.txt" || true
echo
# The presses to an idle program, every turn's figures (the summary gives their medians and worst).
awk '$1 == "FIGURE" && $2 ~ /^burst\./ { key = substr($2, 7); v[key] = v[key] " " $3 }
     END { for (key in v) print "burst " key ":" v[key] }' "$out/figures.txt" | sort >"$out/burst.txt"
"$build/bench/fotomaru_bench" summary "$out/figures.txt" --runs "$runs" | tee "$out/summary.txt"
