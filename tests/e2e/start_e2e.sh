#!/usr/bin/env bash
# End to end: the README's start command as a newcomer runs it, in a clean
# copy of the sources with no banco/. With every package present it installs
# nothing, builds, makes banco/ with the 26 empty letter tables and shows the
# window; the close spot's Yes ends it with status 0. A second start reuses
# the build and the data folder and shows the window at once.
#
# The copy holds the files git tracks, as they are in the working tree: what
# a clone gives once the changes are committed. So uncommitted changes are
# tried as the rest of the suite tries them; a file git does not track is
# left out as a clone would leave it out; build folders and banco/ never
# come along. On a clean clone (CI) it is the commit itself.
#
# usage: start_e2e.sh <source folder>
set -u
. "$(dirname "$0")/lib.sh"

source=$1

e2e_init 1024x768
for tool in git tar sqlite3; do
    command -v "$tool" >/dev/null || e2e_skip "$tool is not installed"
done
git -C "$source" rev-parse --is-inside-work-tree >/dev/null 2>&1 || e2e_skip "git cannot read $source as a checkout"

mkdir -p "$E2E_WORK/quarvelo"
copy=$(cd "$E2E_WORK/quarvelo" && pwd -P)
# ls-files only reads the repository; a tracked file deleted in the working
# tree is skipped as it would be in the next commit.
git -C "$source" ls-files -z |
    tar -C "$source" --null --files-from=- --ignore-failed-read -cf - 2>"$E2E_WORK/copy.log" |
    tar -C "$copy" -xf - || e2e_fail "cannot copy the sources: $(cat "$E2E_WORK/copy.log")"
[ ! -e "$copy/banco" ] || e2e_fail "the copy has a banco/"

# Every package is present, so neither apt-get nor sudo may be called; here
# they only leave a note.
shims=$E2E_WORK/shims
mkdir -p "$shims"
for tool in apt-get sudo; do
    printf '#!/bin/sh\necho "%s $*" | tee -a "%s" >&2\nexit 1\n' "$tool" "$E2E_WORK/installs.log" >"$shims/$tool"
    chmod +x "$shims/$tool"
done
export PATH=$shims:$PATH
installs_nothing() {
    [ ! -s "$E2E_WORK/installs.log" ] || e2e_fail "the start command called: $(cat "$E2E_WORK/installs.log")"
}

program=$copy/build/release/bin/Quarvelo
# start WAIT_SECONDS: the README's command in the copy; waits until the
# script has become the program, then for its window.
start() {
    e2e_start scripts/start.sh "$copy"
    e2e_until '[ "$(readlink "/proc/$E2E_APP/exe" 2>/dev/null)" = "$program" ] || ! e2e_running' "$1"
    e2e_running || e2e_fail "the start command ended: $(tail -20 "$E2E_WORK/program.log")"
    [ "$(readlink "/proc/$E2E_APP/exe" 2>/dev/null)" = "$program" ] ||
        e2e_fail "the program did not start within $1 seconds: $(tail -5 "$E2E_WORK/program.log")"
    e2e_window
}

# --- 1: the first start builds and makes the data folder ----------------------
began=$SECONDS
start 1000
first=$((SECONDS - began))
installs_nothing
tables=$(cd "$copy/banco" && echo *.db)
[ "$tables" = "$(echo {A..Z}.db)" ] || e2e_fail "banco/ holds '$tables', not the 26 letter tables"
for letter in {A..Z}; do
    rows=$(sqlite3 "$copy/banco/$letter.db" "SELECT count(*) FROM contatos" 2>&1)
    [ "$rows" = 0 ] || e2e_fail "the table of $letter is not an empty contact table: $rows"
done

e2e_click 565 37                 # the intro's close spot: the letter choice
e2e_close_yes

# --- 2: the second start reuses the build and the data folder -----------------
sqlite3 "$copy/banco/A.db" "INSERT INTO contatos (Nome) VALUES ('Alice Moura')" || e2e_fail "cannot fill the table of A"
built=$(stat -c %y "$program" "$copy/build/release/bin/make_data_folder")
cp "$E2E_WORK/program.log" "$E2E_WORK/first-start.log"
began=$SECONDS
start 10
second=$((SECONDS - began))
installs_nothing
[ "$(stat -c %y "$program" "$copy/build/release/bin/make_data_folder")" = "$built" ] ||
    e2e_fail "the second start built the program again"
[ "$(sqlite3 "$copy/banco/A.db" "SELECT Nome FROM contatos")" = "Alice Moura" ] ||
    e2e_fail "the second start made a new data folder"
e2e_end_session

echo "PASS: first start ${first}s (built, banco/ with 26 empty tables, Yes ends with 0); second start ${second}s without a build; nothing installed"
