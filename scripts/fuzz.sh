#!/usr/bin/env bash
# Fuzzes the parsers of outside text with libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer. Usage: scripts/fuzz.sh [RUNS] (default 10000000 per target).
# Crashes are written to fuzz-findings/; turn each into an ordinary test case.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test >/dev/null
runs="${1:-10000000}"
out=build-fuzz
mkdir -p "$out" fuzz-findings
qt_flags=$(pkg-config --cflags Qt6Core)
qt_libs=$(pkg-config --libs Qt6Core)
build() { # name sources...
  local name=$1; shift
  clang++ -std=c++20 -O1 -g -fPIC -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -Isrc $qt_flags "$@" $qt_libs -o "$out/$name"
}
build fuzz_inifile tests/fuzz/fuzz_inifile.cpp src/app/IniFile.cpp
for target in "$out"/fuzz_*; do
  name=$(basename "$target")
  corpus="$out/corpus-$name"
  mkdir -p "$corpus"
  [ -d "tests/fuzz/seeds-$name" ] && cp -n tests/fuzz/seeds-"$name"/* "$corpus"/ 2>/dev/null || true
  echo "== $name: $runs runs"
  UBSAN_OPTIONS=halt_on_error=1 "$target" -runs="$runs" -max_len=65536 -timeout=10 \
    -artifact_prefix=fuzz-findings/"$name"- -print_final_stats=1 "$corpus" 2>&1 | grep -E 'stat::number_of_executed_units|Done|ERROR|SUMMARY' || true
done
