#!/usr/bin/env bash
# End to end: the real program under Xvfb. The user leaves the intro screen,
# drops the letter box's list and clicks the letter "B" with the mouse, types
# a contact into the empty grid, moves to another row, and quits through the
# close spot and Yes. The contact is then in banco/B.db, read back with the
# sqlite3 shell; the exit status is 0.
#
# usage: grid_e2e.sh <program> <make_data_folder> [screenshot.png]
# The optional third argument saves a picture of the program's window while
# the contact is being typed. Exits 77 (skipped) when the display cannot run.
set -u
. "$(dirname "$0")/lib.sh"

e2e_setup "$@"
run=$E2E_RUN shot=$E2E_SHOT
sqlite3 "$run/banco/A.db" "INSERT INTO contatos VALUES ('Alice', '1111-0000', NULL, NULL, NULL);" ||
    e2e_fail "cannot fill the table of A"

e2e_start "$E2E_PROGRAM" "$run"
e2e_window

e2e_click 565 37             # the intro screen's close spot: the letter choice screen
e2e_choose_letter 1 || e2e_fail "the letter box's list did not drop"   # "B"

# The working screen with the empty table of B: type a contact into the grid.
e2e_click 80 118             # the first cell of the grid (grid at 48,88)
xdotool type --delay 40 "Zuleica Prado"
xdotool key Tab; xdotool type --delay 40 "3333-1111"
xdotool key Tab; xdotool type --delay 40 "99999-2222"
xdotool key Tab; xdotool type --delay 40 "zu@example.org"
contact() {
    sqlite3 "$run/banco/B.db" "SELECT \"Nome\" || '|' || \"Tel. Residencial\" || '|' || \"Tel. Celular\" || '|' || \"E-mail\" FROM contatos;"
}
e2e_still '[ -z "$(contact)" ]' 0.5 || e2e_fail "the contact reached the file before the row was left: '$(contact)'"
if [ -n "$shot" ]; then
    command -v import >/dev/null || e2e_fail "import (ImageMagick) is not installed"
    import -window "$E2E_WINDOW" "$shot" 2>/dev/null || e2e_fail "cannot take the screenshot"
fi
xdotool key Down             # another row: the contact is posted
e2e_until '[ "$(contact)" = "Zuleica Prado|3333-1111|99999-2222|zu@example.org" ]' 5 ||
    e2e_fail "after moving to another row banco/B.db holds: '$(contact)'"

e2e_close_yes                     # the close spot and Yes: status 0

stored=$(sqlite3 "$run/banco/B.db" "SELECT count(*) || '|' || max(\"Nome\") FROM contatos;")
[ "$stored" = "1|Zuleica Prado" ] || e2e_fail "after quitting banco/B.db holds: '$stored'"
[ "$(sqlite3 "$run/banco/A.db" "SELECT count(*) FROM contatos;")" = 1 ] || e2e_fail "the table of A changed"
echo "PASS: a contact typed into the grid of B is in banco/B.db; the program ended with status 0"
