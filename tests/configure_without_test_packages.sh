#!/usr/bin/env bash
# The program and its tools configure with the release preset (BUILD_TESTING
# off) when GoogleTest, Google Benchmark and Qt Test cannot be found: no
# search for a test package happens outside tests/. The start command builds
# that preset, so its end-to-end run covers the build.
#
# usage: configure_without_test_packages.sh <cmake> <source folder>
set -u
cmake=$1
source=$2
work=$(mktemp -d /tmp/quarvelo-configure.XXXXXX)
trap 'rm -rf "$work"' EXIT
if ! "$cmake" -S "$source" --preset release -B "$work/build" --no-warn-unused-cli \
        -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON \
        -DCMAKE_DISABLE_FIND_PACKAGE_Qt6Test=ON >"$work/configure.log" 2>&1; then
    cat "$work/configure.log"
    echo "FAIL: the release preset does not configure without the test packages"
    exit 1
fi
for target in Quarvelo make_data_folder; do
    "$cmake" --build "$work/build" --target help | grep -q "^$target:" || { echo "FAIL: no target $target"; exit 1; }
done
echo "PASS: the release preset configures Quarvelo and make_data_folder with no test package findable"
