#!/usr/bin/env bash
# End to end: two copies of the real program on one data folder under Xvfb.
# The table of A holds Ana, Bruno and Zeca, who has the largest rowid. Copy 2
# shows Zeca's phone in its grid. Copy 1 removes Zeca (Alt+R, Yes) and adds
# Xavier, whom SQLite gives Zeca's rowid. In copy 2 a key typed into Zeca's
# phone cell shows the engine's error and changes nothing, and the grid's
# Ctrl+Delete with OK deletes nothing. Once more with Xavier: copy 1 replaces
# him by Yara, and copy 2's Alt+R with Yes on the Xavier it still shows
# deletes nothing. banco/A.db is read back with the sqlite3 shell after every
# step; both copies end with status 0.
#
# usage: two_copies_e2e.sh <program> <make_data_folder> [screenshot.png]
# The optional third argument keeps a picture of the screen with the error box.
# Exits 77 (skipped) when the display cannot run.
set -u
. "$(dirname "$0")/lib.sh"

e2e_setup "$@"
run=$E2E_RUN shot=$E2E_SHOT
sqlite3 "$run/banco/A.db" "INSERT INTO contatos (\"Nome\", \"Tel. Residencial\")
                           VALUES ('Ana', '1111'), ('Bruno', '2222'), ('Zeca', '3333');" ||
    e2e_fail "cannot fill the table of A"
stored() {
    sqlite3 "$run/banco/A.db" "SELECT group_concat(rowid || ' ' || \"Nome\" || ' ' || ifnull(\"Tel. Residencial\", ''), ', ')
                               FROM (SELECT rowid, * FROM contatos ORDER BY rowid);"
}
# expect ROWS WHAT: banco/A.db comes to hold ROWS after WHAT; unchanged ROWS
# WHAT: it goes on holding ROWS for half a second.
expect() {
    local want=$1
    e2e_until '[ "$(stored)" = "$want" ]' 5 || e2e_fail "$2: banco/A.db holds '$(stored)'"
}
unchanged() {
    local want=$1
    e2e_still '[ "$(stored)" = "$want" ]' 0.5 || e2e_fail "$2: banco/A.db holds '$(stored)'"
}

# Both windows lie on the same spot; the one in use is raised and given the
# keyboard, as a click on it would.
use() {
    E2E_APP=$1
    E2E_WINDOW=$2
    xdotool windowraise "$E2E_WINDOW" windowfocus "$E2E_WINDOW"
    e2e_until 'e2e_focused "$E2E_WINDOW"' 5 || e2e_fail "the window of the copy in use did not take the keyboard"
}
# error_box: the program's exception box, captioned with the program's title
# as its main windows are, or nothing.
error_box() {
    local w
    for w in $(xdotool search --onlyvisible --name '^Quarvelo$' 2>/dev/null); do
        [ "$w" = "$win1" ] || [ "$w" = "$win2" ] || { echo "$w"; return 0; }
    done
}
# The rows of the grid (at 48,88): the first one at y 118, 17 pixels apart;
# the name column at x 150, the phone column at x 350.
row_y() { echo $((118 + 17 * $1)); }

start_on_a() {
    e2e_start "$E2E_PROGRAM" "$run"
    e2e_window
    e2e_click 565 37         # the intro screen's close spot
    e2e_choose_letter 0 || e2e_fail "the letter box's list did not drop"   # "A"
}
# remove_and_add ROW NAME PHONE in copy 1: Alt+R and Yes on the grid's row
# ROW, then Alt+A on the row above it, the name and the phone typed, Alt+O.
remove_and_add() {
    e2e_click 150 "$(row_y "$1")"
    xdotool key alt+r
    e2e_yes "Alt+R in copy 1"
    xdotool key alt+a
    e2e_click 150 "$(row_y $(($1 - 1)))"
    xdotool type --delay 40 "$2"
    xdotool key Tab
    xdotool type --delay 40 "$3"
    xdotool key alt+o
}

win1= win2=
start_on_a
app2=$E2E_APP win2=$E2E_WINDOW
e2e_click 350 "$(row_y 2)"   # copy 2: Zeca's phone cell
start_on_a
app1=$E2E_APP win1=$E2E_WINDOW

use "$app1" "$win1"
remove_and_add 2 Xavier 9
expect "1 Ana 1111, 2 Bruno 2222, 3 Xavier 9" "copy 1 did not give Xavier Zeca's rowid"

# Copy 2 still shows Zeca's phone; each key typed into it shows the engine's
# error, and the key goes nowhere.
use "$app2" "$win2"
for key in 9 9 9; do
    xdotool type "$key"
    box=
    e2e_until 'box=$(error_box); [ -n "$box" ]' 5 || e2e_fail "no error box after typing into the cell of the gone record"
    [ -n "$shot" ] && e2e_shot "$shot" && shot=
    e2e_answer "$box" Return
done
xdotool key Up               # leaves the row
unchanged "1 Ana 1111, 2 Bruno 2222, 3 Xavier 9" "typing 999 into copy 2's Zeca and leaving the row"
xdotool key Down             # back on the Zeca that copy 2 still shows
xdotool key ctrl+Delete
box=$(e2e_box '^Confirm$' 10)
[ -n "$box" ] || e2e_fail "no question after Ctrl+Delete in copy 2"
e2e_answer "$box" Return     # OK, the default button
e2e_still '[ -z "$(error_box)" ]' 1 || e2e_fail "an error box after deleting a record no longer there"
unchanged "1 Ana 1111, 2 Bruno 2222, 3 Xavier 9" "Ctrl+Delete and OK on copy 2's Zeca"

# Copy 2 shows Xavier now; copy 1 replaces him by Yara, under his rowid.
use "$app1" "$win1"
remove_and_add 2 Yara 8
expect "1 Ana 1111, 2 Bruno 2222, 3 Yara 8" "copy 1 did not give Yara Xavier's rowid"
use "$app2" "$win2"
xdotool key alt+r
e2e_yes "Alt+R in copy 2"
e2e_still '[ -z "$(error_box)" ]' 1 || e2e_fail "an error box after removing a record no longer there"
unchanged "1 Ana 1111, 2 Bruno 2222, 3 Yara 8" "Alt+R and Yes on copy 2's Xavier"

for copy in "$app2 $win2" "$app1 $win1"; do
    use $copy
    e2e_close_yes            # the close spot and Yes: status 0
done
expect "1 Ana 1111, 2 Bruno 2222, 3 Yara 8" "after both copies ended"
echo "PASS: copy 2's edit and deletes of contacts whose rowid copy 1 gave to another changed nothing in banco/A.db"
