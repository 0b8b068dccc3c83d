#!/usr/bin/env bash
# End to end: the real program under Xvfb. The user leaves the intro screen,
# drops the letter box's list and clicks the letter "B" with the mouse, types
# a contact into the empty grid, moves to another row, and quits through the
# close spot and Yes. The contact is then in banco/B.db, read back with the
# sqlite3 shell; the exit status is 0.
#
# usage: grid_e2e.sh <program> <make_data_folder> [screenshot.png]
# The optional third argument saves a picture of the working screen.
# Exits 77 (skipped) when the display cannot run here.
set -u

program=$(realpath "$1")
make_data_folder=$(realpath "$2")
shot=${3:-}

skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*"; [ -f "${work:-/nonexistent}/program.log" ] && tail -20 "$work/program.log"; exit 1; }

for tool in Xvfb xdotool xwininfo sqlite3; do
    command -v "$tool" >/dev/null || skip "$tool is not installed"
done
if [ -n "$shot" ]; then command -v import >/dev/null || skip "import (ImageMagick) is not installed"; fi

work=$(mktemp -d /tmp/quarvelo-grid-e2e.XXXXXX)
pids=()
cleanup() {
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null
        wait "${pids[i]}" 2>/dev/null
    done
    rm -rf "$work"
}
trap cleanup EXIT

display=
for n in $(seq 121 160); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { display=:$n; break; }
done
[ -n "$display" ] || skip "no free display number"
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.2; done
[ -e "/tmp/.X11-unix/X${display#:}" ] || skip "Xvfb cannot run here: $(cat "$work/xvfb.log")"
export DISPLAY=$display

mkdir -p "$work/run"
"$make_data_folder" "$work/run/banco" >/dev/null || fail "cannot make the data folder"
sqlite3 "$work/run/banco/A.db" "INSERT INTO contatos VALUES ('Alice', '1111-0000', NULL, NULL, NULL);" ||
    fail "cannot fill the table of A"

(cd "$work/run" && exec "$program") >"$work/program.log" 2>&1 &
app=$!
pids+=($app)
window=$(timeout 20 xdotool search --sync --onlyvisible --pid "$app" 2>/dev/null | head -1)
[ -n "$window" ] || fail "the window did not show"
sleep 0.5
click() { xdotool mousemove --window "$window" "$1" "$2" click 1; sleep 0.4; }

click 565 37                 # the intro screen's close spot: the letter choice screen
click 184 74                 # the letter box's drop-down button (box at 48,64, 145 x 21)

# The dropped list is a window of its own, 26 rows tall: find it and click "B".
list=
for _ in $(seq 25); do
    for w in $(xdotool search --onlyvisible --pid "$app" 2>/dev/null); do
        [ "$w" = "$window" ] && continue
        h=$(xwininfo -id "$w" 2>/dev/null | sed -n 's/^ *Height: *//p')
        [ -n "$h" ] && [ "$h" -gt 200 ] && { list=$w; break; }
    done
    [ -n "$list" ] && break
    sleep 0.2
done
[ -n "$list" ] || fail "the letter box's list did not drop"
height=$(xwininfo -id "$list" | sed -n 's/^ *Height: *//p')
row=$(( (height - 2) / 26 ))
xdotool mousemove --window "$list" 20 $(( 1 + row + row / 2 )) click 1   # the second row, "B"
sleep 0.8

# The working screen with the empty table of B: type a contact into the grid.
click 80 118                 # the first cell of the grid (grid at 48,88)
xdotool type --delay 40 "Zuleica Prado"
xdotool key Tab; xdotool type --delay 40 "3333-1111"
xdotool key Tab; xdotool type --delay 40 "99999-2222"
xdotool key Tab; xdotool type --delay 40 "zu@example.org"
sleep 0.3
if [ -n "$shot" ]; then
    import -window "$window" "$shot" 2>/dev/null || fail "cannot take the screenshot"
fi
xdotool key Down             # another row: the contact is posted
sleep 0.5

stored=$(sqlite3 "$work/run/banco/B.db" "SELECT \"Nome\" || '|' || \"Tel. Residencial\" || '|' || \"Tel. Celular\" || '|' || \"E-mail\" FROM contatos;")
[ "$stored" = "Zuleica Prado|3333-1111|99999-2222|zu@example.org" ] ||
    fail "after moving to another row banco/B.db holds: '$stored'"

click 564 37                 # the close spot
box=$(timeout 10 xdotool search --sync --onlyvisible --name '^Confirme$' 2>/dev/null | head -1)
[ -n "$box" ] || fail "no confirmation box after the close spot"
xdotool windowactivate --sync "$box" 2>/dev/null; sleep 0.3
xdotool key --window "$box" Tab space   # from the default No to Yes, and press it
for _ in $(seq 50); do kill -0 "$app" 2>/dev/null || break; sleep 0.2; done
kill -0 "$app" 2>/dev/null && fail "the program did not end after Yes"
wait "$app"
status=$?
[ "$status" = 0 ] || fail "exit status $status"

stored=$(sqlite3 "$work/run/banco/B.db" "SELECT count(*) || '|' || max(\"Nome\") FROM contatos;")
[ "$stored" = "1|Zuleica Prado" ] || fail "after quitting banco/B.db holds: '$stored'"
[ "$(sqlite3 "$work/run/banco/A.db" "SELECT count(*) FROM contatos;")" = 1 ] || fail "the table of A changed"
echo "PASS: a contact typed into the grid of B is in banco/B.db; the program ended with status 0"
