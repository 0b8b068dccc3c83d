#!/usr/bin/env bash
# End to end: the program as `cmake --install` lays it out, started with the
# toolkit's own options, which it does not take. With -qwindowgeometry,
# -qwindowtitle, -reverse, -style and -platform the window still shows on the
# X display at (202, 176) of a 1024 x 768 screen with 619 x 416 pixels, is
# titled "Quarvelo", and its letter choice looks as when started plainly (left
# to right, the same style). A copy under another file name is titled by that
# name.
#
# usage: command_line_e2e.sh <cmake> <build folder>
set -u
. "$(dirname "$0")/lib.sh"

cmake=$1
build=$2

e2e_init 1024x768
command -v import >/dev/null || e2e_skip "import (ImageMagick) is not installed"

prefix=$E2E_WORK/prefix
"$cmake" --install "$build" --prefix "$prefix" >"$E2E_WORK/install.log" 2>&1 ||
    e2e_fail "cmake --install failed: $(tail -5 "$E2E_WORK/install.log")"
program=$prefix/bin/Quarvelo
[ -x "$program" ] || e2e_fail "no bin/Quarvelo in the installed tree"
[ -x "$prefix/bin/make_data_folder" ] || e2e_fail "no bin/make_data_folder in the installed tree"
run=$E2E_WORK/run
e2e_data_folder "$run" "$prefix/bin/make_data_folder"

# letter_choice PROGRAM TITLE [ARGUMENT...]: starts the program, checks its
# window's place, size and title, goes on to the letter choice and ends it
# (SIGTERM, status 0). PICTURE is a checksum of the window's picture there,
# once it has changed from the intro's and holds still: its letter box is
# drawn by the style, in the layout direction.
picture() { import -window "$E2E_WINDOW" rgb:- 2>/dev/null | md5sum; }
letter_choice() {
    local program=$1 title=$2 geometry name intro
    shift 2
    e2e_start "$program" "$run" "$@"
    e2e_window
    geometry=$(e2e_geometry "$E2E_WINDOW")
    [ "$geometry" = "202 176 619 416" ] || e2e_fail "with '$*' the window lies at '$geometry', not '202 176 619 416'"
    name=$(xdotool getwindowname "$E2E_WINDOW")
    [ "$name" = "$title" ] || e2e_fail "with '$*' the title is '$name', not '$title'"
    intro=$(picture)
    e2e_click 565 37             # the intro's close spot
    e2e_until 'PICTURE=$(picture); [ "$PICTURE" != "$intro" ] && [ "$(picture)" = "$PICTURE" ]' 5 ||
        e2e_fail "with '$*' the intro's close spot did not lead to the letter choice"
    e2e_end_session
}

letter_choice "$program" Quarvelo
plain=$PICTURE

letter_choice "$program" Quarvelo -qwindowgeometry 300x200+10+10 -qwindowtitle X -reverse -style windows \
    -platform offscreen
[ "$PICTURE" = "$plain" ] || e2e_fail "the toolkit's options changed the letter choice (layout direction or style)"

# The title comes from the executable's file name: before its first period,
# lower case after the first character.
cp "$program" "$prefix/bin/AGENDA.bin"
letter_choice "$prefix/bin/AGENDA.bin" Agenda -qwindowtitle X

echo "PASS: installed bin/Quarvelo; -qwindowgeometry, -qwindowtitle, -reverse, -style, -platform change nothing; title from the file name"
