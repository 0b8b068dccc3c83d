#!/usr/bin/env bash
# End to end: the real program, under Xvfb, prints the open letter's contacts
# on the system's default printer, a PDF printer of a print server that this
# test starts for itself. The user's road: intro spot, the letter box, the
# print button (Alt+I), Yes, OK in the print dialog; a PDF arrives in the PDF
# printer's output folder with the expected number of pages.
#
# usage: printing_e2e.sh <program> <make_data_folder>
# Exits 77 (skipped) when the print server or the display cannot run here.
set -u
. "$(dirname "$0")/lib.sh"

program=$1
make_data_folder=$2
records=100   # two pages at any resolution from 150 dpi up (up to 80 rows a page)

skip() { e2e_skip "$@"; }
fail() { echo "FAIL: $*"; [ -n "${work:-}" ] && [ -f "$work/cups/log/error_log" ] && tail -20 "$work/cups/log/error_log"; exit 1; }

for tool in cupsd lpadmin lpstat Xvfb xdotool sqlite3 pdfinfo; do
    command -v "$tool" >/dev/null || skip "$tool is not installed"
done
[ -x /usr/lib/cups/backend/cups-pdf ] || skip "the PDF printer's back end (cups-pdf) is not installed"
ppd=$(ls /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd /usr/share/ppd/cups-pdf/*.ppd 2>/dev/null | head -1)
[ -n "$ppd" ] || skip "the PDF printer's driver file is missing"

# A display of our own (Xvfb on a free display) and the work folder.
e2e_init 1024x768
work=$E2E_WORK
chmod 755 "$work"   # the print filters run as another user
new_pdfs=()
cleanup() {
    for f in "${new_pdfs[@]}"; do rm -f "$f"; done
    e2e_cleanup
}
trap cleanup EXIT

# --- a print server of our own, with the PDF printer as its default ---
cups=$work/cups
mkdir -p "$cups"/{etc/ppd,spool,cache,state,log}
mkdir -m 1777 "$cups/tmp"
sock=$cups/cups.sock
cat >"$cups/etc/cupsd.conf" <<CONF
LogLevel info
Listen $sock
WebInterface No
Browsing Off
DefaultAuthType None
ErrorPolicy abort-job
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order allow,deny
    Allow all
  </Limit>
</Policy>
CONF
cat >"$cups/etc/cups-files.conf" <<CONF
ServerRoot $cups/etc
RequestRoot $cups/spool
TempDir $cups/tmp
CacheDir $cups/cache
StateDir $cups/state
AccessLog $cups/log/access_log
ErrorLog $cups/log/error_log
PageLog $cups/log/page_log
ServerBin /usr/lib/cups
DataDir /usr/share/cups
SystemGroup root
CONF
cupsd -f -c "$cups/etc/cupsd.conf" -s "$cups/etc/cups-files.conf" >"$cups/log/stdout" 2>&1 &
E2E_PIDS+=($!)
for _ in $(seq 50); do [ -S "$sock" ] && break; sleep 0.2; done
[ -S "$sock" ] || skip "the print server cannot run in this sandbox: $(tail -3 "$cups/log/stdout" "$cups/log/error_log" 2>/dev/null | tr '\n' ' ')"
export CUPS_SERVER=$sock
lpadmin -p QuarveloPDF -v cups-pdf:/ -P "$ppd" -E >/dev/null 2>&1 || skip "the print server refuses the PDF printer"
lpadmin -d QuarveloPDF >/dev/null 2>&1 || skip "the PDF printer cannot be made the default"
lpstat -d | grep -q QuarveloPDF || fail "the PDF printer is not the default: $(lpstat -d)"

# The PDF printer writes to "Out" of its configuration, ${HOME} being the
# home of the user who prints.
home=$(getent passwd "$(id -un)" | cut -d: -f6)
out=$(sed -n 's/^[[:space:]]*Out[[:space:]]\+//p' /etc/cups/cups-pdf.conf 2>/dev/null | tail -1)
[ -n "$out" ] || out='/var/spool/cups-pdf/${USER}'
out=${out//\$\{HOME\}/$home}
out=${out//\$\{USER\}/$(id -un)}
mkdir -p "$out" 2>/dev/null
before=$(ls "$out"/*.pdf 2>/dev/null | sort)

# --- the letter table of A with enough contacts for two pages ---
mkdir -p "$work/run"
"$make_data_folder" "$work/run/banco" >/dev/null || fail "cannot make the data folder"
{
    echo "BEGIN;"
    for i in $(seq -w 1 $records); do
        echo "INSERT INTO contatos VALUES ('Contato $i', '3333-00$i', '9999-00$i', 'c$i@example.org', 'nota $i');"
    done
    echo "COMMIT;"
} | sqlite3 "$work/run/banco/A.db" || fail "cannot fill the letter table"

# --- the program, driven as a person would ---
(cd "$work/run" && exec "$program") >"$work/program.log" 2>&1 &
app=$!
E2E_PIDS+=($app)
window=$(timeout 20 xdotool search --sync --onlyvisible --pid "$app" 2>/dev/null | head -1)
[ -n "$window" ] || fail "the window did not show: $(cat "$work/program.log")"
sleep 0.5
click() { xdotool mousemove --window "$window" "$1" "$2" click 1; sleep 0.4; }
click 565 37        # the intro screen's close spot
click 120 74        # into the letter box
xdotool key Down    # the list's selection moves to "A", which opens its table
sleep 0.6
xdotool key alt+i   # the print button
box=$(timeout 10 xdotool search --sync --onlyvisible --name '^Confirme$' 2>/dev/null | head -1)
[ -n "$box" ] || fail "no confirmation box after the print button"
xdotool windowactivate --sync "$box" 2>/dev/null; sleep 0.3
xdotool key --window "$box" Tab space   # from the default No to Yes, and press it
dialog=$(timeout 10 xdotool search --sync --onlyvisible --name '^Print' 2>/dev/null | head -1)
[ -n "$dialog" ] || fail "no print dialog after Yes"
sleep 0.5
xdotool windowactivate --sync "$dialog" 2>/dev/null; sleep 0.3
xdotool key --window "$dialog" Return   # OK on the default printer

pdf=
for _ in $(seq 150); do
    now=$(ls "$out"/*.pdf 2>/dev/null | sort)
    pdf=$(comm -13 <(echo "$before") <(echo "$now") | head -1)
    if [ -n "$pdf" ]; then
        new_pdfs+=("$pdf")
        break
    fi
    sleep 0.2
done
[ -n "$pdf" ] || fail "no PDF arrived in $out; jobs: $(lpstat -W all -o 2>&1)"
# The file is complete once the job has left the queue.
for _ in $(seq 50); do [ -z "$(lpstat -o 2>/dev/null)" ] && break; sleep 0.2; done
pages=$(pdfinfo "$pdf" 2>/dev/null | sed -n 's/^Pages:[[:space:]]*//p')
[ "$pages" = 2 ] || fail "the printed list has ${pages:-no} pages, not 2 ($pdf)"
echo "PASS: $records contacts printed on the default printer in $pages pages"
