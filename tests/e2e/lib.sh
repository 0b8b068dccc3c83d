# Helpers for end-to-end runs of the real program under Xvfb. Source it from a
# bash script:
#
#   . "$(dirname "$0")/lib.sh"
#   e2e_init                      # Xvfb on a free display, a work dir, cleanup
#   e2e_data_folder "$E2E_WORK/run" "$make_data_folder"
#                                 # (or both, and the sqlite3 check: e2e_setup "$@")
#   e2e_start "$program" "$E2E_WORK/run"   # sets E2E_APP (pid)
#   e2e_window                    # sets E2E_WINDOW, the shown main window
#   e2e_click 565 37              # window coordinates
#   e2e_choose_letter 1           # the letter box's list, its row "B"
#   e2e_drop_list                 # the list dropped: E2E_LIST
#   box=$(e2e_box '^Confirme$')   # a box of the program with that title
#   [ -z "$(e2e_other_window)" ]  # no box of the program is up
#   e2e_key "$box" alt+y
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
#   e2e_close_yes                      # close spot, Yes, status 0
#
# Skips (exit 77) when a tool or the display is missing; `e2e_fail` prints the
# program's output and exits 1.

e2e_skip() { echo "SKIP: $*"; exit 77; }
e2e_fail() {
    echo "FAIL: $*"
    [ -f "${E2E_WORK:-/nonexistent}/program.log" ] && tail -20 "$E2E_WORK/program.log"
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

# e2e_init [WIDTHxHEIGHT]: starts Xvfb (1024x768 by default) and exports DISPLAY.
e2e_init() {
    local size=${1:-1024x768} tool
    for tool in Xvfb xdotool xwininfo; do
        command -v "$tool" >/dev/null || e2e_skip "$tool is not installed"
    done
    E2E_WORK=$(mktemp -d /tmp/quarvelo-e2e.XXXXXX)
    trap e2e_cleanup EXIT
    # Xvfb picks a free display itself and writes its number, so that runs
    # side by side never race for one. -noreset: the server would otherwise
    # reset when one run of the program ends, refusing the next one meanwhile.
    Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$E2E_WORK/display" >"$E2E_WORK/xvfb.log" 2>&1 &
    E2E_PIDS+=($!)
    local display=
    for _ in $(seq 100); do
        display=$(tr -dc '0-9' <"$E2E_WORK/display")
        [ -n "$display" ] && [ -e "/tmp/.X11-unix/X$display" ] && break
        kill -0 "${E2E_PIDS[-1]}" 2>/dev/null || break
        sleep 0.1
    done
    [ -n "$display" ] && [ -e "/tmp/.X11-unix/X$display" ] || e2e_skip "Xvfb cannot run here: $(cat "$E2E_WORK/xvfb.log")"
    display=:$display
    export DISPLAY=$display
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

# e2e_window: waits for the program's shown window of the main window's size.
e2e_window() {
    E2E_WINDOW=
    local w
    for _ in $(seq 100); do
        for w in $(xdotool search --onlyvisible --pid "$E2E_APP" 2>/dev/null); do
            [ "$(e2e_geometry "$w" | cut -d' ' -f3-)" = "619 416" ] && { E2E_WINDOW=$w; break; }
        done
        [ -n "$E2E_WINDOW" ] && break
        kill -0 "$E2E_APP" 2>/dev/null || e2e_fail "the program ended before its window showed"
        sleep 0.1
    done
    [ -n "$E2E_WINDOW" ] || e2e_fail "the window did not show"
    sleep 0.3
}

# e2e_geometry WINDOW: "left top width height" on the screen.
e2e_geometry() {
    xwininfo -id "$1" 2>/dev/null | awk '
        /Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
        /^ *Width:/ {w=$NF} /^ *Height:/ {h=$NF} END {print x, y, w, h}'
}

# e2e_click X Y [BUTTON]: a click at window coordinates of the main window.
e2e_click() {
    xdotool mousemove --window "$E2E_WINDOW" "$1" "$2" click "${3:-1}"
    sleep 0.4
}

# e2e_list [TRIES]: prints the id of the letter box's dropped list, a shown
# window of its own 26 rows tall, or nothing when it is not (or no longer) up.
e2e_list() {
    local w h
    for _ in $(seq "${1:-25}"); do
        for w in $(xdotool search --onlyvisible --pid "$E2E_APP" 2>/dev/null); do
            [ "$w" = "$E2E_WINDOW" ] && continue
            h=$(e2e_geometry "$w" | cut -d' ' -f4)
            [ -n "$h" ] && [ "$h" -gt 200 ] && { echo "$w"; return 0; }
        done
        sleep 0.2
    done
}

# e2e_drop_list: drops the letter box's list with its button; sets E2E_LIST
# to the list's window and returns 1 when it did not drop.
e2e_drop_list() {
    e2e_click 184 74             # the letter box's drop-down button (box at 48,64, 145 x 21)
    E2E_LIST=$(e2e_list)
    [ -n "$E2E_LIST" ]
}

# e2e_choose_letter ROW: on the letter choice or working screen, drops the
# letter box's list with its button and clicks row ROW of it (0 is "A").
# Returns 1 when the list did not drop.
e2e_choose_letter() {
    e2e_drop_list || return 1
    local list=$E2E_LIST height row
    height=$(e2e_geometry "$list" | cut -d' ' -f4)
    row=$(( (height - 2) / 26 ))
    xdotool mousemove --window "$list" 20 $(( 1 + row * $1 + row / 2 )) click 1
    sleep 0.8
}

# e2e_box TITLE_REGEX [SECONDS]: prints the id of a shown window of the program
# whose title matches, or nothing after the wait.
e2e_box() {
    local w
    for _ in $(seq $((${2:-5} * 10))); do
        for w in $(xdotool search --onlyvisible --name "$1" 2>/dev/null); do
            echo "$w"
            return 0
        done
        sleep 0.1
    done
}

# e2e_other_window [SECONDS]: prints the id of a shown window of the program
# other than its main window (a box it opened), or nothing after the wait.
e2e_other_window() {
    local w
    for _ in $(seq $((${1:-1} * 10))); do
        for w in $(xdotool search --onlyvisible --pid "$E2E_APP" 2>/dev/null); do
            [ "$w" = "$E2E_WINDOW" ] && continue
            echo "$w"
            return 0
        done
        sleep 0.1
    done
}

# e2e_key WINDOW KEYS...: the keys as typed on the keyboard, to the window
# that has the focus (WINDOW, a box that just came up, is raised first). Keys
# sent to a window directly (xdotool key --window) are synthetic events that
# the toolkit treats differently from typed ones, so they are not used.
e2e_key() {
    local w=$1
    shift
    xdotool windowraise "$w" >/dev/null 2>&1
    sleep 0.2
    xdotool key "$@"
    sleep 0.4
}

# e2e_wait_exit [SECONDS]: waits for the program to end; E2E_STATUS is its
# status, or empty when it still runs.
e2e_wait_exit() {
    E2E_STATUS=
    for _ in $(seq $((${1:-10} * 10))); do
        kill -0 "$E2E_APP" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$E2E_APP" 2>/dev/null && return 0
    wait "$E2E_APP"
    E2E_STATUS=$?
}

# e2e_yes WHAT: answers the program's question (the box "Confirme") with Yes;
# fails, naming WHAT asked it, when none comes up.
e2e_yes() {
    local box
    box=$(e2e_box '^Confirme$' 10)
    [ -n "$box" ] || e2e_fail "no question after $1"
    e2e_key "$box" Tab space     # from the default No to Yes, and press it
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

# e2e_running: true while the program runs.
e2e_running() { kill -0 "$E2E_APP" 2>/dev/null; }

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
