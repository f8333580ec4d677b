#!/usr/bin/env bash
# Builds drillpad and runs the whole test suite, then builds the Debian package and checks it.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset default
cmake --build --preset default
ctest --preset default
bash tools/check-package.sh build/default
