#!/usr/bin/env bash
# End to end: after a box is closed the window has the keyboard again, in the
# real program under Xvfb, where no window manager hands it back and the
# pointer stands away from the window, so that no key reaches the window only
# because the pointer is over it. On the letter A (Ana, Bruno, Carla, Dora),
# with the focus in the grid on Ana's row:
#  - Ctrl+Delete and Esc: nothing is deleted; Down, "Bia" typed and Up rename
#    Bruno;
#  - Down, Ctrl+Delete and Enter (its default, OK): Bia is deleted; "Beto"
#    typed and Down rename the record current then (Carla);
#  - Alt+R and Yes, the program's own question: Dora is deleted; Ctrl+Home,
#    "Ema" typed and Down rename Ana.
# After each box the window has the keyboard again before the next key.
# banco/A.db is read back with the sqlite3 shell after each step; the program
# is quit through the close spot and Yes with status 0.
#
# usage: grid_delete_e2e.sh <program> <make_data_folder>
# Exits 77 (skipped) when the display cannot run.
set -u
. "$(dirname "$0")/lib.sh"

e2e_setup "$1" "$2"
db=$E2E_RUN/banco/A.db
sqlite3 "$db" "INSERT INTO contatos (\"Nome\") VALUES ('Ana'), ('Bruno'), ('Carla'), ('Dora');" ||
    e2e_fail "cannot fill the table of A"
names() { sqlite3 "$db" "SELECT group_concat(\"Nome\", ',') FROM (SELECT \"Nome\" FROM contatos ORDER BY 1);"; }
# expect NAMES WHAT: banco/A.db comes to hold NAMES after WHAT.
expect() {
    local want=$1
    e2e_until '[ "$(names)" = "$want" ]' 5 || e2e_fail "$2: banco/A.db holds '$(names)'"
}
# answered BOX_TITLE KEYS...: the box comes up and is answered with KEYS; then
# the main window has the keyboard again, with the pointer still away.
answered() {
    local box
    box=$(e2e_box "$1")
    [ -n "$box" ] || e2e_fail "no box '$1' came up"
    e2e_answer "$box" "${@:2}"
    e2e_until 'e2e_focused "$E2E_WINDOW"' 5 ||
        e2e_fail "after the box '$1' and ${*:2} the window does not have the keyboard (it is with $(xdotool getwindowfocus))"
}

e2e_start "$E2E_PROGRAM" "$E2E_RUN"
e2e_window
e2e_click 565 37             # the intro screen's close spot: the letter choice screen
e2e_choose_letter 0 || e2e_fail "the letter box's list did not drop"   # "A"
e2e_click 80 118             # Ana's name cell (grid at 48,88): the focus in the grid
xdotool mousemove 0 0        # away from the window, which stands in the middle of the screen

xdotool key ctrl+Delete
answered '^Confirm$' Escape
xdotool key Down
xdotool type --delay 40 "Bia"
xdotool key Up
expect "Ana,Bia,Carla,Dora" "Ctrl+Delete, Esc, Down, Bia, Up"

xdotool key Down ctrl+Delete
answered '^Confirm$' Return
expect "Ana,Carla,Dora" "Ctrl+Delete and Enter on Bia"
xdotool type --delay 40 "Beto"
xdotool key Down
expect "Ana,Beto,Dora" "Ctrl+Delete, Enter, Beto, Down"

xdotool key alt+r
answered '^Confirme$' Tab space   # from the default No to Yes, and press it
expect "Ana,Beto" "Alt+R and Yes on Dora"
xdotool key ctrl+Home
xdotool type --delay 40 "Ema"
xdotool key Down
expect "Beto,Ema" "Alt+R, Yes, Ctrl+Home, Ema, Down"

e2e_close_yes                # the close spot and Yes: status 0
[ "$(names)" = "Beto,Ema" ] || e2e_fail "after quitting banco/A.db holds: '$(names)'"
echo "PASS: after the delete question (Esc, Enter) and the program's question (Yes) the keys reached the grid with the pointer away; status 0"
