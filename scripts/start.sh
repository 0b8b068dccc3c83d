#!/usr/bin/env bash
# Installs what is needed, builds, makes the data folder "banco" with the 26
# empty letter tables if there is none, and starts the contact book.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
[ -d banco ] || build/tools/make_data_folder banco
exec build/main/Quarvelo
