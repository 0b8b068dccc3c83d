#!/usr/bin/env bash
# Installs what is missing, builds with the given preset (ci, warnings as
# errors, unless told otherwise; asan for the sanitizers) and runs the whole
# test suite with CTest.
#
# usage: test.sh [preset]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$(nproc)}
cmake --workflow --preset "${1:-ci}"
