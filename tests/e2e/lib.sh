# Helpers for end-to-end runs of the real program under Xvfb. Source it from a
# bash script:
#
#   . "$(dirname "$0")/lib.sh"
#   e2e_init                      # Xvfb on a free display, a work dir, cleanup
#   e2e_data_folder "$E2E_WORK/run" "$make_data_folder"
#                                 # (or both, and the sqlite3 check: e2e_setup "$@")
#   e2e_start "$program" "$E2E_WORK/run"   # sets E2E_APP (pid)
#   e2e_window                    # sets E2E_WINDOW, the shown main window with the keyboard
#   e2e_click 565 37              # window coordinates
#   e2e_choose_letter 1           # the letter box's list, its row "B"
#   e2e_drop_list                 # the list dropped: E2E_LIST
#   box=$(e2e_box '^Confirme$')   # waits for a box of the program with that title
#   e2e_key "$box" alt+y         # (e2e_answer: and wait for the box to go)
#   e2e_until '[ "$(rows)" = "Ana" ]' 5 || e2e_fail "..."   # a check that waits for its result
#   e2e_still '[ -z "$(e2e_other_window)" ]' 1 || e2e_fail "..."   # nothing comes up meanwhile
#   e2e_wait_exit                 # sets E2E_STATUS
#   e2e_close_yes                 # close spot, Yes: status 0
#   e2e_end_session               # SIGTERM: status 0
#
# or, for a run whose tables are read back with the sqlite3 shell:
#
#   e2e_setup "$program" "$make_data_folder"   # Xvfb, E2E_RUN/banco, E2E_PROGRAM
#   e2e_start "$E2E_PROGRAM" "$E2E_RUN"
#   ...
#   e2e_yes "Alt+R"               # the question answered Yes
#   e2e_close_yes                 # close spot, Yes, status 0
#
# No step waits a fixed time for the program: a check that something happened
# waits for it with e2e_until (and gives up after its seconds), a check that
# something does not happen watches for it with e2e_still. Only two clicks are
# kept apart (e2e_click), as a person's are, so that they are no double click.
#
# Skips (exit 77) when a tool or the display is missing; `e2e_fail` prints the
# program's output (and the tails of E2E_LOGS) and exits 1.

e2e_skip() { echo "SKIP: $*"; exit 77; }
E2E_LOGS=()
e2e_fail() {
    echo "FAIL: $*"
    local log
    for log in "${E2E_LOGS[@]}" "${E2E_WORK:-/nonexistent}/program.log"; do
        [ -f "$log" ] && { echo "--- $log"; tail -20 "$log"; }
    done
    exit 1
}

E2E_PIDS=()
e2e_cleanup() {
    local i
    for ((i = ${#E2E_PIDS[@]} - 1; i >= 0; i--)); do
        kill "${E2E_PIDS[i]}" 2>/dev/null
        wait "${E2E_PIDS[i]}" 2>/dev/null
    done
    [ -n "${E2E_WORK:-}" ] && rm -rf "$E2E_WORK"
}

# The clock in microseconds.
e2e_now() { local t=${EPOCHREALTIME//[.,]/}; echo $((10#$t)); }
e2e_micros() { awk -v s="$1" 'BEGIN { printf "%d", s * 1000000 }'; }

# e2e_until COMMAND SECONDS: runs COMMAND (a command line, in this shell, so
# that it may set variables; it sees the caller's variables, not its
# arguments) every tenth of a second until it succeeds; fails when SECONDS
# pass first.
e2e_until() {
    local e2e_deadline=$(($(e2e_now) + $(e2e_micros "$2")))
    until eval "$1"; do
        (($(e2e_now) < e2e_deadline)) || return 1
        sleep 0.1
    done
}

# e2e_still COMMAND SECONDS: COMMAND keeps succeeding, tried every tenth of a
# second for SECONDS; fails as soon as it does not. For what must not happen:
# here the time itself is what is tested.
e2e_still() {
    ! e2e_until "! {
        $1
    }" "$2"
}

# e2e_init [WIDTHxHEIGHT]: starts Xvfb (1024x768 by default) and exports DISPLAY.
e2e_init() {
    local size=${1:-1024x768} tool
    for tool in Xvfb xdotool xwininfo awk; do
        command -v "$tool" >/dev/null || e2e_skip "$tool is not installed"
    done
    E2E_WORK=$(mktemp -d /tmp/quarvelo-e2e.XXXXXX)
    trap e2e_cleanup EXIT
    # Xvfb picks a free display itself and writes its number, so that runs
    # side by side never race for one. -noreset: the server would otherwise
    # reset when one run of the program ends, refusing the next one meanwhile.
    Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$E2E_WORK/display" >"$E2E_WORK/xvfb.log" 2>&1 &
    E2E_PIDS+=($!)
    local display= xvfb=$!
    e2e_until 'display=$(tr -dc "0-9" <"$E2E_WORK/display"); [ -n "$display" ] && [ -e "/tmp/.X11-unix/X$display" ] ||
               ! kill -0 "$xvfb" 2>/dev/null' 10
    [ -n "$display" ] && [ -e "/tmp/.X11-unix/X$display" ] || e2e_skip "Xvfb cannot run here: $(cat "$E2E_WORK/xvfb.log")"
    export DISPLAY=:$display
    unset QT_QPA_PLATFORM
}

# e2e_data_folder DIR MAKE_DATA_FOLDER: DIR/banco with the 26 empty tables.
e2e_data_folder() {
    mkdir -p "$1"
    "$2" "$1/banco" >/dev/null || e2e_fail "cannot make the data folder in $1"
}

# e2e_start PROGRAM DIR [ARGUMENT...]: runs the program with DIR as its
# working directory.
e2e_start() {
    (cd "$2" && exec "$1" "${@:3}") >"$E2E_WORK/program.log" 2>&1 &
    E2E_APP=$!
    E2E_PIDS+=($E2E_APP)
}

# e2e_running: true while the program runs.
e2e_running() { kill -0 "$E2E_APP" 2>/dev/null; }

# e2e_windows: the program's shown windows.
e2e_windows() { xdotool search --onlyvisible --pid "$E2E_APP" 2>/dev/null; }

# e2e_geometry WINDOW: "left top width height" on the screen.
e2e_geometry() {
    xwininfo -id "$1" 2>/dev/null | awk '
        /Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
        /^ *Width:/ {w=$NF} /^ *Height:/ {h=$NF} END {print x, y, w, h}'
}

# e2e_main_window: prints the program's shown window of the main window's size.
e2e_main_window() {
    local w
    for w in $(e2e_windows); do
        [ "$(e2e_geometry "$w" | cut -d' ' -f3-)" = "619 416" ] && { echo "$w"; return 0; }
    done
    return 1
}

# e2e_focused WINDOW: true while WINDOW has the keyboard.
e2e_focused() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }

# e2e_shown WINDOW: true while WINDOW is on the screen.
e2e_shown() { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }

# e2e_window: waits for the program's main window to show and take the
# keyboard, as the toolkit gives it to a window it shows; sets E2E_WINDOW.
e2e_window() {
    E2E_WINDOW=
    e2e_until 'E2E_WINDOW=$(e2e_main_window) || ! e2e_running' 10
    [ -n "$E2E_WINDOW" ] || { e2e_running && e2e_fail "the window did not show"; }
    [ -n "$E2E_WINDOW" ] || e2e_fail "the program ended before its window showed"
    e2e_until 'e2e_focused "$E2E_WINDOW"' 5 || e2e_fail "the window did not take the keyboard"
}

# e2e_click_in WINDOW X Y [BUTTON]: a click at coordinates of WINDOW. Two
# clicks lie half a second apart at least, further than the toolkit's double
# click (400 ms): the one wait that is about time itself.
E2E_LAST_CLICK=0
e2e_click_in() {
    local rest=$((E2E_LAST_CLICK + 500000 - $(e2e_now)))
    ((rest > 0)) && sleep "$(awk -v r="$rest" 'BEGIN { printf "%.3f", r / 1000000 }')"
    xdotool mousemove --window "$1" "$2" "$3" click "${4:-1}"
    E2E_LAST_CLICK=$(e2e_now)
}

# e2e_click X Y [BUTTON]: a click at window coordinates of the main window.
e2e_click() { e2e_click_in "$E2E_WINDOW" "$@"; }

# e2e_list: prints the id of the letter box's dropped list, a shown window
# of its own 26 rows tall, or nothing when it is not up.
e2e_list() {
    local w h
    for w in $(e2e_windows); do
        [ "$w" = "$E2E_WINDOW" ] && continue
        h=$(e2e_geometry "$w" | cut -d' ' -f4)
        [ -n "$h" ] && [ "$h" -gt 200 ] && { echo "$w"; return 0; }
    done
    return 1
}

# e2e_drop_list: drops the letter box's list with its button; sets E2E_LIST
# to the list's window and returns 1 when it did not drop.
e2e_drop_list() {
    e2e_click 184 74             # the letter box's drop-down button (box at 48,64, 145 x 21)
    E2E_LIST=
    e2e_until 'E2E_LIST=$(e2e_list)' 5
}

# e2e_choose_letter ROW: on the letter choice or working screen, drops the
# letter box's list with its button and clicks row ROW of it (0 is "A"); once
# the list has closed, the letter's table is open. Returns 1 when the list
# did not drop.
e2e_choose_letter() {
    e2e_drop_list || return 1
    local list=$E2E_LIST height row
    height=$(e2e_geometry "$list" | cut -d' ' -f4)
    row=$(( (height - 2) / 26 ))
    e2e_click_in "$list" 20 $(( 1 + row * $1 + row / 2 ))
    e2e_until '! e2e_list >/dev/null' 5 || e2e_fail "the letter box's list stayed after a click on its row $1"
}

# e2e_box TITLE_REGEX [SECONDS]: waits (5 seconds unless told) for a shown
# window of the program whose title matches and prints its id; prints nothing
# when none comes. With 0 seconds it only looks.
e2e_box() {
    local title=$1 w found=
    e2e_until 'for w in $(xdotool search --all --onlyvisible --pid "$E2E_APP" --name "$title" 2>/dev/null); do
                   found=$w; break
               done; [ -n "$found" ]' "${2:-5}"
    [ -n "$found" ] && echo "$found"
    return 0
}

# e2e_other_window: prints the id of a shown window of the program other than
# its main window (a box it opened), or nothing.
e2e_other_window() {
    local w
    for w in $(e2e_windows); do
        [ "$w" = "$E2E_WINDOW" ] && continue
        echo "$w"
        return 0
    done
    return 0
}

# e2e_key WINDOW KEYS...: the keys as typed on the keyboard, to the window
# that has the focus: WINDOW (a box that just came up) is raised and has
# taken the keyboard first. Keys sent to a window directly (xdotool key
# --window) are synthetic events that the toolkit treats differently from
# typed ones, so they are not used.
e2e_key() {
    local w=$1
    shift
    xdotool windowraise "$w" >/dev/null 2>&1
    e2e_until 'e2e_focused "$w"' 5 || e2e_fail "the window $w ('$(xdotool getwindowname "$w" 2>/dev/null)') did not take the keyboard"
    xdotool key "$@"
}

# e2e_wait_exit [SECONDS]: waits for the program to end; E2E_STATUS is its
# status, or empty when it still runs.
e2e_wait_exit() {
    E2E_STATUS=
    e2e_until '! e2e_running' "${1:-10}" || return 0
    wait "$E2E_APP"
    E2E_STATUS=$?
}

# e2e_answer BOX KEYS...: the keys typed to the box (see e2e_key); waits for
# it to close, so that the keys typed next no longer go to it.
e2e_answer() {
    local box=$1
    e2e_key "$@"
    e2e_until '! e2e_shown "$box"' 5 ||
        e2e_fail "the box '$(xdotool getwindowname "$box" 2>/dev/null)' stayed after ${*:2}"
}

# e2e_yes WHAT: answers the program's question (the box "Confirme") with Yes
# (see e2e_answer); fails, naming WHAT asked it, when none comes up.
e2e_yes() {
    local box
    box=$(e2e_box '^Confirme$' 10)
    [ -n "$box" ] || e2e_fail "no question after $1"
    e2e_answer "$box" Tab space  # from the default No to Yes, and press it
}

# e2e_close_yes: the window face's close spot, then Yes to its question; the
# program ends with status 0.
e2e_close_yes() {
    e2e_click 565 37
    e2e_yes "the close spot"
    e2e_wait_exit 10
    [ -n "$E2E_STATUS" ] || e2e_fail "the program did not end after Yes"
    [ "$E2E_STATUS" = 0 ] || e2e_fail "exit status $E2E_STATUS after Yes"
}

# e2e_end_session: the end of the session (SIGTERM) ends the program with
# status 0.
e2e_end_session() {
    kill -TERM "$E2E_APP"
    e2e_wait_exit 10
    [ -n "$E2E_STATUS" ] || e2e_fail "the program did not end at the end of the session"
    [ "$E2E_STATUS" = 0 ] || e2e_fail "exit status $E2E_STATUS at the end of the session"
}

# e2e_shot FILE: a picture of the whole screen.
e2e_shot() {
    command -v import >/dev/null || { echo "note: no screenshot ($1): import is not installed"; return 0; }
    import -window root "$1" 2>/dev/null || echo "note: cannot take the screenshot $1"
}

# e2e_setup PROGRAM MAKE_DATA_FOLDER [SCREENSHOT]: the start of a run whose
# files are read back with the sqlite3 shell. Starts the display and sets
# E2E_PROGRAM, E2E_SHOT (may be empty) and E2E_RUN, a working directory
# holding banco/ with the 26 empty tables.
e2e_setup() {
    E2E_PROGRAM=$(realpath "$1")
    E2E_SHOT=${3:-}
    command -v sqlite3 >/dev/null || e2e_skip "sqlite3 is not installed"
    e2e_init
    E2E_RUN=$E2E_WORK/run
    e2e_data_folder "$E2E_RUN" "$(realpath "$2")"
}
