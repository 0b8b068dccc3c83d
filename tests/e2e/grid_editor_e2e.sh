#!/usr/bin/env bash
# End to end: text typed into the grid's open cell under the record buttons'
# accelerators, a stored note longer than its field, and the scroll bar's
# thumb, in the real program under Xvfb with the real keyboard. On the letter
# A (Ana, Bruno, Marcos, Maria, Paulo; phones A1 to A5; Ana's note 10,003
# characters written with the sqlite3 shell):
#  - Próximo twice, Adicionar, "Nina" typed into the new row, Alt+C: the row
#    goes, nothing is stored, Enter shows no box; F2, End, "x", Down renames
#    Marcos "Marcosx" (his own name, not the cancelled text);
#  - "999-0000" typed over Maria's phone, Alt+R and Yes: Maria is deleted with
#    it; F2, End, "x", Up stores "A5x" as Paulo's phone;
#  - on Ana's note: F2, End, "Z", Down leaves the note exactly as stored;
#  - the thumb dragged to the bottom of the bar: the last record (Paulo) is
#    current, where F2, End, "y", Up stores his note "y".
# banco/A.db is read back with the sqlite3 shell after each step; the program
# is quit through the close spot and Yes with status 0.
#
# usage: grid_editor_e2e.sh <program> <make_data_folder> [screenshot.png]
# The optional third argument keeps a picture of the window after Alt+C.
# Exits 77 (skipped) when the display cannot run.
set -u
. "$(dirname "$0")/lib.sh"

shot=${3:-}
e2e_setup "$1" "$2"
db=$E2E_RUN/banco/A.db
sqlite3 "$db" "INSERT INTO contatos (\"Nome\", \"Tel. Residencial\") VALUES
    ('Ana', 'A1'), ('Bruno', 'A2'), ('Marcos', 'A3'), ('Maria', 'A4'), ('Paulo', 'A5');
    UPDATE contatos SET \"OBS\" = replace(hex(zeroblob(5000)), '00', 'ab') || 'fim' WHERE \"Nome\" = 'Ana';" ||
    e2e_fail "cannot fill the table of A"
rows() {
    sqlite3 "$db" "SELECT group_concat(r, ',') FROM (SELECT \"Nome\" || '/' || ifnull(\"Tel. Residencial\", '') ||
        CASE WHEN \"Nome\" = 'Ana' THEN '' ELSE '/' || ifnull(\"OBS\", '') END AS r FROM contatos ORDER BY \"Nome\");"
}
note_of_ana() { sqlite3 "$db" "SELECT length(\"OBS\") || ':' || substr(\"OBS\", 1, 6) || '..' || substr(\"OBS\", -5) FROM contatos WHERE \"Nome\" = 'Ana';"; }
# no_box WHAT: no box comes up within a second after WHAT.
no_box() {
    e2e_still '[ -z "$(e2e_other_window)" ]' 1 ||
        e2e_fail "$1: a box came up: '$(xdotool getwindowname "$(e2e_other_window)" 2>/dev/null)'"
}
# expect ROWS WHAT: banco/A.db comes to hold ROWS after WHAT.
expect() {
    local want=$1
    e2e_until '[ "$(rows)" = "$want" ]' 5 || e2e_fail "$2: banco/A.db holds '$(rows)'"
}
[ "$(note_of_ana)" = "10003:ababab..abfim" ] || e2e_fail "the long note was not written: $(note_of_ana)"

e2e_start "$E2E_PROGRAM" "$E2E_RUN"
e2e_window
e2e_click 565 37             # the intro screen's close spot: the letter choice screen
e2e_choose_letter 0 || e2e_fail "the letter box's list did not drop"   # "A"

# The grid at 48,88: rows 17 pixels apart from y 115; the buttons at y 315.
e2e_click 531 315            # Próximo: Bruno
e2e_click 531 315            # Próximo: Marcos
e2e_click 87 315             # Adicionar: a new row where Marcos was
e2e_click 150 149            # its name cell
xdotool type --delay 40 "Nina"
xdotool key alt+c            # the focus stays in the grid
no_box "Alt+C"
[ -n "$shot" ] && { import -window "$E2E_WINDOW" "$shot" 2>/dev/null || e2e_fail "cannot take the screenshot"; }
[ "$(rows)" = "Ana/A1,Bruno/A2/,Marcos/A3/,Maria/A4/,Paulo/A5/" ] || e2e_fail "after Alt+C banco/A.db holds: '$(rows)'"
xdotool key Return
no_box "Enter after Alt+C"
xdotool key F2 End x Down
no_box "typing after Alt+C"
expect "Ana/A1,Bruno/A2/,Marcosx/A3/,Maria/A4/,Paulo/A5/" "F2, End, x, Down after Alt+C"

# Maria is current: her phone typed over, then removed with Alt+R and Yes.
xdotool key Right
xdotool type --delay 40 "999-0000"
xdotool key alt+r
e2e_yes "Alt+R"
expect "Ana/A1,Bruno/A2/,Marcosx/A3/,Paulo/A5/" "after Alt+R and Yes"
xdotool key Return
no_box "Enter after Alt+R"
xdotool key F2 End x Up
no_box "typing after Alt+R"
expect "Ana/A1,Bruno/A2/,Marcosx/A3/,Paulo/A5x/" "F2, End, x, Up after Alt+R"

# Ana's long note: a key it cannot take changes nothing.
xdotool key ctrl+Home End F2 End Z Down
no_box "the long note"
[ "$(note_of_ana)" = "10003:ababab..abfim" ] || e2e_fail "F2, End, Z, Down on the long note stored: $(note_of_ana)"
[ "$(rows)" = "Ana/A1,Bruno/A2/,Marcosx/A3/,Paulo/A5x/" ] || e2e_fail "after the long note banco/A.db holds '$(rows)'"

# The vertical bar at x 560 from y 91 to 255; its thumb is just below the up
# arrow while the first record is current, in the middle now (Bruno).
xdotool mousemove --window "$E2E_WINDOW" 560 173 mousedown 1 \
    mousemove --window "$E2E_WINDOW" 560 210 \
    mousemove --window "$E2E_WINDOW" 560 252 mouseup 1
xdotool key F2 End y Up
expect "Ana/A1,Bruno/A2/,Marcosx/A3/,Paulo/A5x/y" "after dragging the thumb to the bottom, F2, End, y, Up"

e2e_close_yes                     # the close spot and Yes: status 0
[ "$(rows)" = "Ana/A1,Bruno/A2/,Marcosx/A3/,Paulo/A5x/y" ] || e2e_fail "after quitting banco/A.db holds: '$(rows)'"
[ "$(note_of_ana)" = "10003:ababab..abfim" ] || e2e_fail "after quitting Ana's note is $(note_of_ana)"
echo "PASS: typed text stayed with its record under Alt+C and Alt+R, the long note stayed whole, the thumb reached the last record; status 0"
