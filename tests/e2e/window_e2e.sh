#!/usr/bin/env bash
# End to end: the real program's window under Xvfb on a 1024 x 768 screen. It
# lies at (202, 176) with 619 x 416 pixels and opens on the intro screen; the
# intro's close spot leads to the letter choice; the close spot asks, No goes
# on and Yes ends with status 0; Alt+F4 ends with status 0 without a question;
# so does Alt+F4 while the letter box's list is dropped, which drops a record
# being edited; so does the end of the session; with no data folder the
# start-up error box shows and the status is 1. The three screens look
# pixel for pixel as the README's pictures in docs/ show them.
#
# usage: window_e2e.sh <program> <make_data_folder> [folder for screenshots]
# The optional third argument keeps intro.png, letter-choice.png and
# working.png of the window there (new pictures for docs/ after a change that
# is meant to alter a screen).
set -u
. "$(dirname "$0")/lib.sh"

program=$1
make_data_folder=$2
shots=${3:-}

e2e_init 1024x768
command -v import >/dev/null || e2e_skip "import (ImageMagick) is not installed"

# A checksum of a part of the screen, to tell the screens apart.
region() { import -window root -crop "$1" +repage rgb:- 2>/dev/null | md5sum | cut -d' ' -f1; }
# The hint picture's place (window 52,91 513x248) on the screen.
hint_region="400x200+$((202 + 100))+$((176 + 120))"
docs=$(cd "$(dirname "$0")/../../docs" && pwd)
# shot NAME [RECTANGLE]: the window as docs/NAME shows it, leaving out
# RECTANGLE ("x0,y0 x1,y1", window coordinates) in both; kept when asked.
shot() {
    local now=$E2E_WORK/$1 differ
    import -window "$E2E_WINDOW" "$now" 2>/dev/null || e2e_fail "cannot take a picture of the window for $1"
    [ -n "$shots" ] && cp "$now" "$shots/$1"
    if [ -n "${2:-}" ]; then
        convert "$now" -fill black -draw "rectangle $2" "$now.masked.png"
        convert "$docs/$1" -fill black -draw "rectangle $2" "$now.docs.png"
        differ=$(compare -metric AE "$now.masked.png" "$now.docs.png" null: 2>&1)
    else
        differ=$(compare -metric AE "$now" "$docs/$1" null: 2>&1)
    fi
    [ "$differ" = 0 ] || e2e_fail "the window does not look as docs/$1 shows it: $differ pixels differ"
}

# --- 1: geometry, intro, letter choice, the close spot's question ------------
run=$E2E_WORK/run
e2e_data_folder "$run" "$make_data_folder"
if command -v sqlite3 >/dev/null; then
    sqlite3 "$run/banco/A.db" "INSERT INTO contatos VALUES
        ('Alice Moura', '3322-1100', '99876-5432', 'alice@example.org', 'vizinha'),
        ('Amaro Lins', '3344-2211', NULL, 'amaro@example.org', NULL);" || e2e_fail "cannot fill the table of A"
fi
e2e_start "$program" "$run"
e2e_window
geometry=$(e2e_geometry "$E2E_WINDOW")
[ "$geometry" = "202 176 619 416" ] || e2e_fail "the window lies at '$geometry', not '202 176 619 416'"
[ "$(xdotool getwindowname "$E2E_WINDOW")" = "Quarvelo" ] || e2e_fail "the title is '$(xdotool getwindowname "$E2E_WINDOW")'"
shot intro.png
intro=$(region "$hint_region")

# On the intro, the face's minimise and close places do nothing.
e2e_click 533 38
e2e_click 551 45
e2e_still '[ -z "$(e2e_box "^Confirme$" 0)" ]' 1 || e2e_fail "a question came up on the intro screen"
[ "$(region "$hint_region")" = "$intro" ] || e2e_fail "the intro screen changed without its spot"
e2e_shown "$E2E_WINDOW" || e2e_fail "the window left the screen on the intro"

e2e_click 565 37                 # the intro's close spot
e2e_until '[ "$(region "$hint_region")" != "$intro" ]' 5 ||
    e2e_fail "the intro's close spot did not lead to the letter choice"
e2e_running || e2e_fail "the intro's close spot ended the program"
shot letter-choice.png

e2e_click 565 37                 # the window face's close spot
box=$(e2e_box '^Confirme$')
[ -n "$box" ] || e2e_fail "no confirmation box after the close spot"
e2e_answer "$box" Return         # No is the default
e2e_still e2e_running 0.5 || e2e_fail "No ended the program"

e2e_close_yes

# --- 2: the working screen, then Alt+F4 ----------------------------------------
e2e_start "$program" "$run"
e2e_window
e2e_click 565 37
if e2e_choose_letter 0; then     # "A"
    shot working.png "48,64 192,84"   # the letter box: its caret blinks
else
    echo "note: the letter box's list did not drop; no working screen picture"
fi
e2e_key "$E2E_WINDOW" alt+F4
e2e_wait_exit 10
[ -z "$(e2e_box '^Confirme$' 0)" ] || e2e_fail "Alt+F4 asked a question"
[ -n "$E2E_STATUS" ] || e2e_fail "the program did not end after Alt+F4"
[ "$E2E_STATUS" = 0 ] || e2e_fail "exit status $E2E_STATUS after Alt+F4"

# --- 2b: Alt+F4 with the letter box's list dropped --------------------------------
# The dropped list is a pop-up that holds the keyboard: the keys typed go to it.
# alt_f4_ends WHAT: Alt+F4 typed now ends the program at once with status 0.
alt_f4_ends() {
    xdotool key alt+F4
    e2e_wait_exit 10
    [ -z "$(e2e_box '^Confirme$' 0)" ] || e2e_fail "Alt+F4 $1 asked a question"
    [ -n "$E2E_STATUS" ] || e2e_fail "the program did not end after Alt+F4 $1"
    [ "$E2E_STATUS" = 0 ] || e2e_fail "exit status $E2E_STATUS after Alt+F4 $1"
}

# On the letter choice screen.
e2e_start "$program" "$run"
e2e_window
e2e_click 565 37
e2e_drop_list || e2e_fail "the letter box's list did not drop on the letter choice screen"
alt_f4_ends "with the list dropped on the letter choice screen"

# On the working screen: the list's own keys first, then a record being edited
# in the grid, the list dropped, and Alt+F4: the edit is dropped.
contacts() { command -v sqlite3 >/dev/null && sqlite3 "$run/banco/A.db" "SELECT * FROM contatos ORDER BY 1;"; }
stored=$(contacts)
e2e_start "$program" "$run"
e2e_window
e2e_click 565 37
e2e_choose_letter 0 || e2e_fail "the letter box's list did not drop"   # "A"
e2e_drop_list || e2e_fail "the letter box's list did not drop on the working screen"
xdotool key Down                 # the list's selection moves on to "B", which opens
e2e_still 'e2e_list >/dev/null' 1 || e2e_fail "the list closed after Down"
xdotool key Escape
e2e_until '! e2e_list >/dev/null' 5 || e2e_fail "Escape did not close the list"
e2e_running || e2e_fail "Escape in the list ended the program"
e2e_choose_letter 0 || e2e_fail "the letter box's list did not drop again"
e2e_click 488 135                # the second contact's mobile number, beside the dropped list
xdotool type --delay 40 "7777"
e2e_drop_list || e2e_fail "the letter box's list did not drop after the edit"
alt_f4_ends "with the list dropped on the working screen"
[ "$(contacts)" = "$stored" ] || e2e_fail "the edit pending at Alt+F4 reached the table: $(contacts)"

# --- 3: the end of the session (SIGTERM) ends without a question, status 0 ------
e2e_start "$program" "$run"
e2e_window
e2e_end_session

# --- 4: no data folder -----------------------------------------------------------
empty=$E2E_WORK/empty
mkdir -p "$empty"
e2e_start "$program" "$empty"
box=$(e2e_box '^Application Error$' 10)
[ -n "$box" ] || e2e_fail "no start-up error box without the data folder"
e2e_main_window >/dev/null && e2e_fail "the main window showed"
grep -q '^Exception EDBEngineError in module Quarvelo at [0-9A-F]\{8\}\.' "$E2E_WORK/program.log" ||
    e2e_fail "the error box's text is not as expected"
e2e_key "$box" Return
e2e_wait_exit 10
[ -n "$E2E_STATUS" ] || e2e_fail "the program did not end after the error box"
[ "$E2E_STATUS" = 1 ] || e2e_fail "exit status $E2E_STATUS after the start-up error box"

echo "PASS: geometry 202,176 619x416; intro, letter choice and working screens as in docs/, close spot No/Yes (0); Alt+F4 (0), also with the letter list dropped on both screens; session end (0); no data folder (1)"
