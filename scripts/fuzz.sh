#!/usr/bin/env bash
# Fuzzes the parsers of outside text with libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer, one target after the other.
#
# Usage: scripts/fuzz.sh [RUNS] [TARGET ...]
#   RUNS     executions per target (default 10000000)
#   TARGET   fuzz_inifile, fuzz_imagelisting, fuzz_integration (default: every target)
# FUZZ_MAX_SECONDS bounds each target's run (default 5400); the run then stops
# early and says how many executions it made. FUZZ_WORKERS (default: the number
# of cores) fuzzes each target in that many processes sharing one corpus, each
# making its share of RUNS; the total is printed.
#
# Crashes are written to fuzz-findings/<target>-crash-...; the script ends with
# exit code 1 when a target found one. Turn each finding into an ordinary test
# case (tests/settings/test_inifile.cpp fuzzFindings, tests/library/test_imagelisting.cpp
# fuzzFindings) before fixing it. Logs: build-fuzz/<target>.<worker>.log.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh fuzz >/dev/null
runs="${1:-10000000}"
shift || true
max_seconds="${FUZZ_MAX_SECONDS:-5400}"
workers="${FUZZ_WORKERS:-$(nproc)}"
out=build-fuzz
mkdir -p "$out" fuzz-findings
qt_flags=$(pkg-config --cflags Qt6Core)
qt_libs=$(pkg-config --libs Qt6Core)

# name -> sources (besides the target itself)
declare -A sources=(
  [fuzz_inifile]="src/settings/IniFile.cpp"
  [fuzz_imagelisting]="src/library/ImageListing.cpp src/library/FileRename.cpp"
  [fuzz_integration]="src/integration/LogicalCompare.cpp src/integration/AutostartEntry.cpp src/platform/programs/ProcessList.cpp"
)
# Longest input per target: a settings file is a few hundred bytes, so 8 KiB
# is plenty (very long lines and huge files are ordinary test cases); the
# others read names and lines of any length.
declare -A max_len=(
  [fuzz_inifile]=8192
  [fuzz_imagelisting]=65536
  [fuzz_integration]=65536
)
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=($(printf '%s\n' "${!sources[@]}" | sort))

build() { # name
  local name=$1
  [ -n "${sources[$name]+set}" ] || { echo "no fuzz target named $name" >&2; exit 2; }
  # shellcheck disable=SC2086
  clang++ -std=c++20 -O1 -g -fPIC -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -Isrc $qt_flags "tests/fuzz/$name.cpp" ${sources[$name]} $qt_libs -o "$out/$name"
}

found=0
for name in "${targets[@]}"; do
  build "$name"
  corpus="$out/corpus-$name"
  mkdir -p "$corpus"
  [ -d "tests/fuzz/seeds-$name" ] && cp -n tests/fuzz/seeds-"$name"/* "$corpus"/ 2>/dev/null || true
  echo "== $name: $runs runs in $workers processes (at most ${max_seconds}s)"
  rm -f "$out/$name".*.log
  pids=()
  for w in $(seq "$workers"); do
    share=$(((runs + workers - w) / workers))
    # No allocation stacks, a small quarantine and no filling of new blocks:
    # together they more than double the speed, and every bad access is still
    # caught. Rerun a finding's file for the full report:
    #   build-fuzz/<target> fuzz-findings/<file>
    ASAN_OPTIONS=malloc_context_size=0:quarantine_size_mb=8:max_malloc_fill_size=0:${ASAN_OPTIONS:-} \
    UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 "$out/$name" -runs="$share" -max_total_time="$max_seconds" \
      -max_len="${max_len[$name]}" -timeout=10 -rss_limit_mb=2048 -artifact_prefix=fuzz-findings/"$name"- \
      -print_final_stats=1 "$corpus" >"$out/$name.$w.log" 2>&1 &
    pids+=($!)
  done
  failed=0
  for pid in "${pids[@]}"; do
    wait "$pid" || failed=1
  done
  grep -E 'stat::number_of_executed_units|^Done|ERROR|SUMMARY' "$out/$name".*.log || true
  total=$(cat "$out/$name".*.log | awk '/stat::number_of_executed_units/ {n += $2} END {print n + 0}')
  echo "$name: $total executions in all"
  if ls fuzz-findings/"$name"-* >/dev/null 2>&1; then
    echo "!! $name found a fault; see $out/$name.*.log and fuzz-findings/"
    found=1
  elif [ $failed -ne 0 ]; then
    echo "!! $name did not finish; see $out/$name.*.log"
    found=1
  fi
done
exit $found
