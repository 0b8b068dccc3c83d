#!/usr/bin/env bash
# Installs what the program needs and is missing, builds it (the release
# preset, in build/release), makes the data folder "banco" with the 26 empty
# letter tables if there is none, and starts the contact book beside it. A
# second start finds all of that done and starts at once.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh program
[ -f build/release/build.ninja ] || cmake --preset release >/dev/null
cmake --build --preset release
# The build puts the program and its tools in its bin/.
[ -d banco ] || build/release/bin/make_data_folder banco
exec build/release/bin/Quarvelo
