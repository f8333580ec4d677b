#!/usr/bin/env bash
# Builds drillpad and runs the whole test suite: the optimised build, the same suite under the
# address and undefined-behaviour sanitizers, the Debian package and its contents, the static
# checks, and each fuzz target for a bounded time from its seed corpus. Set
# DRILLPAD_FUZZ_SECONDS to change that time (0 skips it).
set -euo pipefail
cd "$(dirname "$0")/.."
fuzz_seconds=${DRILLPAD_FUZZ_SECONDS:-60}

step() { printf '\n=== %s\n' "$*"; }

step "build and test (default preset)"
cmake --preset default
cmake --build --preset default
ctest --preset default

step "Debian package and manual page"
bash tools/check-package.sh build/default

step "build and test under the sanitizers (asan preset)"
cmake --preset asan
cmake --build --preset asan
ctest --preset asan

step "static checks (clang-tidy)"
run-clang-tidy -p build/default -quiet "$PWD/src/" >build/clang-tidy.log 2>&1 || {
  grep -E "(warning|error):" build/clang-tidy.log | sed 's/\x1b\[[0-9;]*m//g' | head -50
  echo "clang-tidy found problems (full log: build/clang-tidy.log)"
  exit 1
}

if ((fuzz_seconds > 0)) && compgen -G "fuzz/*_fuzzer.cpp" >/dev/null; then
  step "fuzz targets, ${fuzz_seconds} s each (fuzz preset)"
  cmake --preset fuzz
  cmake --build --preset fuzz
  for source in fuzz/*_fuzzer.cpp; do
    name=$(basename "$source" .cpp)
    corpus="fuzz/corpus/${name%_fuzzer}"
    work=$(mktemp -d)
    cp -r "$corpus"/. "$work"/ 2>/dev/null || true
    echo "--- $name"
    "build/fuzz/fuzz/$name" -max_total_time="$fuzz_seconds" -print_final_stats=1 "$work" 2>&1 | tail -n 12
    rm -rf "$work"
  done
fi
