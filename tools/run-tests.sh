#!/usr/bin/env bash
# Builds drillpad and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset default
cmake --build --preset default
ctest --preset default
