#!/usr/bin/env bash
# End to end: the record buttons' accelerators and the search box in the real
# program under Xvfb. On the letter A (Ana, Bruno, Paulo) the user presses
# Alt+A, types a name into the new row of the grid and confirms it with Alt+O;
# types "Pa" into the search box, which reaches Paulo; removes him with Alt+R
# and Yes; and quits through the close spot and Yes. banco/A.db, read back
# with the sqlite3 shell after each command that writes, then holds Ana,
# Beatriz and Bruno; the exit status is 0.
#
# usage: commands_e2e.sh <program> <make_data_folder> [screenshot.png]
# The optional third argument keeps a picture of the window after the search.
# Exits 77 (skipped) when the display cannot run.
set -u
. "$(dirname "$0")/lib.sh"

e2e_setup "$@"
run=$E2E_RUN shot=$E2E_SHOT
sqlite3 "$run/banco/A.db" "INSERT INTO contatos (\"Nome\") VALUES ('Ana'), ('Bruno'), ('Paulo');" ||
    e2e_fail "cannot fill the table of A"
names() { sqlite3 "$run/banco/A.db" "SELECT group_concat(\"Nome\", ',') FROM (SELECT \"Nome\" FROM contatos ORDER BY 1);"; }

e2e_start "$E2E_PROGRAM" "$run"
e2e_window

e2e_click 565 37             # the intro screen's close spot: the letter choice screen
e2e_choose_letter 0 || e2e_fail "the letter box's list did not drop"   # "A"

# Alt+A from the letter box: a new row where Ana was; type the name into it.
xdotool key alt+a
e2e_click 80 118             # the new row's first cell (grid at 48,88)
xdotool type --delay 40 "Beatriz"
e2e_still '[ "$(names)" = "Ana,Bruno,Paulo" ]' 0.5 ||
    e2e_fail "the new row reached the file before it was confirmed: '$(names)'"
xdotool key alt+o            # confirm: the typed cell is posted with it
e2e_until '[ "$(names)" = "Ana,Beatriz,Bruno,Paulo" ]' 5 || e2e_fail "after Alt+O banco/A.db holds: '$(names)'"

# The search box: "Pa" reaches Paulo; Alt+R asks, Yes removes him.
e2e_click 370 74             # the search box (310,64, 121 x 21)
xdotool type --delay 60 "Pa"
if [ -n "$shot" ]; then
    command -v import >/dev/null || e2e_fail "import (ImageMagick) is not installed"
    import -window "$E2E_WINDOW" "$shot" 2>/dev/null || e2e_fail "cannot take the screenshot"
fi
xdotool key alt+r
e2e_yes "Alt+R"
e2e_until '[ "$(names)" = "Ana,Beatriz,Bruno" ]' 5 || e2e_fail "after Alt+R and Yes banco/A.db holds: '$(names)'"

e2e_close_yes                     # the close spot and Yes: status 0
[ "$(names)" = "Ana,Beatriz,Bruno" ] || e2e_fail "after quitting banco/A.db holds: '$(names)'"
echo "PASS: Alt+A, typing, Alt+O, a search and Alt+R with Yes left Ana, Beatriz, Bruno in banco/A.db; status 0"
