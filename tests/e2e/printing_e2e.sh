#!/usr/bin/env bash
# End to end: the real program, under Xvfb, prints the open letter's contacts
# on a print server that this test starts for itself, with two queues, the
# first the default. The user's road: intro spot, the letter box, the print
# button (Alt+I), Yes, the print dialog. Each queue writes its jobs' PDFs into
# a folder of its own, so the test sees on which queue a job arrived.
#
#   1. the second queue chosen in the dialog, then Cancel: the job prints on
#      the first queue, in two pages;
#   2. "Print to File (PDF)" chosen, then Cancel: no error, the first queue;
#   3. the second queue chosen, then OK: the second queue;
#   4. OK without a change: the second queue still.
#   5. a long job (letter B, 30000 contacts): clicks on the print button and
#      on the close spot and the print button's accelerator, made while it
#      is produced, do nothing then or afterwards: no box comes up, no second
#      job, and the whole list prints.
#
# The server's files, its spool and the jobs' PDFs all stay in the test's
# temporary folder; the system's printcap and PDF printer's output are
# checked unchanged.
#
# usage: printing_e2e.sh <program> <make_data_folder>
# Exits 77 (skipped) when the print server or the display cannot run here.
set -u
. "$(dirname "$0")/lib.sh"

program=$1
make_data_folder=$2
records=100   # two pages at any resolution from 150 dpi up (up to 80 rows a page)

for tool in cupsd lpadmin lpstat sqlite3 pdfinfo pdftotext md5sum; do
    command -v "$tool" >/dev/null || e2e_skip "$tool is not installed"
done
[ -x /usr/lib/cups/daemon/cups-exec ] || e2e_skip "the print server's helper cups-exec is not installed"

# What a run of the test must leave as it found it: the system's printcap and
# the output folders of the system's PDF printer.
system_out=$(sed -n 's/^[[:space:]]*Out[[:space:]]\+//p' /etc/cups/cups-pdf.conf 2>/dev/null | tail -1)
system_out=${system_out//\$\{HOME\}/$(getent passwd "$(id -un)" | cut -d: -f6)}
system_out=${system_out//\$\{USER\}/$(id -un)}
system_files() {
    local f
    for f in /run/cups/printcap /etc/printcap; do
        [ -e "$f" ] && echo "$f $(md5sum <"$f")"
    done
    find /var/spool/cups-pdf ${system_out:+"$system_out"} -printf '%p %s %T@\n' 2>/dev/null | sort
}
system_before=$(system_files)

# A display of our own (Xvfb on a free display) and the work folder.
e2e_init 1024x768
work=$E2E_WORK
chmod 755 "$work"

# --- a print server of our own ---------------------------------------------------
cups=$work/cups
E2E_LOGS+=("$cups/log/error_log")
mkdir -p "$cups"/{etc,spool,cache,state,log,out/first,out/second} "$cups/bin/backend"
mkdir -m 1777 "$cups/tmp"
# Its programs: the system's helpers and filters, and one back end of the
# test's own that puts each job's document, as it came, as job-ID.pdf into the
# folder that the queue's device names.
ln -s /usr/lib/cups/daemon "$cups/bin/daemon"
ln -s /usr/lib/cups/filter "$cups/bin/filter"
backend=$cups/bin/backend/quarvelo-out
cat >"$backend" <<'BACKEND'
#!/bin/sh
[ $# -eq 0 ] && { echo 'file quarvelo-out "Unknown" "Output folder"'; exit 0; }
dir=${DEVICE_URI#quarvelo-out:}
if [ -n "${6:-}" ]; then cp "$6" "$dir/.job-$1"; else cat >"$dir/.job-$1"; fi || exit 1
mv "$dir/.job-$1" "$dir/job-$1.pdf"
BACKEND
chmod 700 "$backend"   # run as the server's own user, who owns the folders
# A printer that takes PDF as it is: the job reaches the back end unchanged.
cat >"$cups/printer.ppd" <<'PPD'
*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "QVPDF.PPD"
*Manufacturer: "Quarvelo"
*Product: "(Test PDF)"
*ModelName: "Quarvelo Test PDF"
*ShortNickName: "Quarvelo Test PDF"
*NickName: "Quarvelo Test PDF"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: True
*DefaultColorSpace: RGB
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*cupsFilter2: "application/pdf application/pdf 0 -"
*OpenUI *PageSize/Page Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: A4
*PageSize A4/A4: "<</PageSize[595 842]>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: A4
*PageRegion A4/A4: "<</PageSize[595 842]>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: A4
*ImageableArea A4/A4: "18 18 577 824"
*DefaultPaperDimension: A4
*PaperDimension A4/A4: "595 842"
PPD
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
Printcap $cups/printcap
AccessLog $cups/log/access_log
ErrorLog $cups/log/error_log
PageLog $cups/log/page_log
ServerBin $cups/bin
DataDir /usr/share/cups
SystemGroup root
CONF
cupsd -f -c "$cups/etc/cupsd.conf" -s "$cups/etc/cups-files.conf" >"$cups/log/stdout" 2>&1 &
E2E_PIDS+=($!)
e2e_until '[ -S "$sock" ]' 10 ||
    e2e_skip "the print server cannot run in this sandbox: $(tail -3 "$cups/log/stdout" "$cups/log/error_log" 2>/dev/null | tr '\n' ' ')"
export CUPS_SERVER=$sock
for queue in first second; do
    lpadmin -p "Quarvelo-$queue" -v "quarvelo-out:$cups/out/$queue" -P "$cups/printer.ppd" -E >/dev/null 2>&1 ||
        e2e_skip "the print server refuses the queue $queue"
done
lpadmin -d Quarvelo-first >/dev/null 2>&1 || e2e_skip "the first queue cannot be made the default"
lpstat -d | grep -q Quarvelo-first || e2e_fail "the first queue is not the default: $(lpstat -d)"

# --- the letter table of A with enough contacts for two pages ---------------------
mkdir -p "$work/tmp"
e2e_data_folder "$work/run" "$make_data_folder"
{
    echo "BEGIN;"
    for i in $(seq -w 1 $records); do
        echo "INSERT INTO contatos VALUES ('Contato $i', '3333-00$i', '9999-00$i', 'c$i@example.org', 'nota $i');"
    done
    echo "COMMIT;"
} | sqlite3 "$work/run/banco/A.db" || e2e_fail "cannot fill the letter table"

# --- the program, driven as a person would ----------------------------------------
# The toolkit's temporary copy of each job stays in the work folder too.
TMPDIR=$work/tmp e2e_start "$program" "$work/run"
e2e_window
e2e_click 565 37        # the intro screen's close spot
e2e_click 120 74        # into the letter box
xdotool key Down        # the list's selection moves to "A", which opens its table

jobs_in() { ls "$cups/out/$1" 2>/dev/null | grep -c '^job-.*\.pdf$'; }

# print KEYS...: the print button, Yes, then KEYS in the print dialog (its
# printer list has the keyboard focus when it opens).
print() {
    e2e_click 300 380       # the window face, where nothing reacts: the window has the keyboard
    e2e_key "$E2E_WINDOW" alt+i
    e2e_yes "the print button"
    local dialog
    dialog=$(e2e_box '^Print' 10)
    [ -n "$dialog" ] || e2e_fail "no print dialog after Yes"
    e2e_answer "$dialog" "$@"
}

# arrived QUEUE COUNT WHAT: waits until QUEUE holds COUNT jobs and the server
# has none left; fails when another window (an error box) shows meanwhile.
arrived() {
    local queue=$1 count=$2 other
    e2e_until '[ "$(jobs_in "$queue")" -ge "$count" ] && [ -z "$(lpstat -o 2>/dev/null)" ]' 20
    other=$(e2e_other_window)
    [ -z "$other" ] || e2e_fail "$3: a window came up (an error box?): $other $(xdotool getwindowname "$other" 2>/dev/null)"
    [ "$(jobs_in "$1")" = "$2" ] || e2e_fail "$3: $(jobs_in "$1") jobs on the $1 queue, not $2; jobs: $(lpstat -W all -o 2>&1)"
}
last_job() { ls -t "$cups/out/$1"/job-*.pdf | head -1; }

# 1: the second queue chosen, then Cancel.
print Down Escape
arrived first 1 "Cancel after choosing the second queue"
[ "$(jobs_in second)" = 0 ] || e2e_fail "Cancel after choosing the second queue printed on it"
pages=$(pdfinfo "$(last_job first)" 2>/dev/null | sed -n 's/^Pages:[[:space:]]*//p')
[ "$pages" = 2 ] || e2e_fail "the printed list has ${pages:-no} pages, not 2"

# 2: "Print to File (PDF)", the last entry of the list, chosen, then Cancel.
print End Escape
arrived first 2 "Cancel after choosing the file printer"
[ "$(jobs_in second)" = 0 ] || e2e_fail "Cancel after choosing the file printer printed on the second queue"

# 3: the second queue chosen, then OK.
print Down Return
arrived second 1 "OK after choosing the second queue"
[ "$(jobs_in first)" = 2 ] || e2e_fail "OK on the second queue printed on the first as well"

# 4: OK without a change stays on the second queue.
print Return
arrived second 2 "OK without a change after the second queue"
[ "$(jobs_in first)" = 2 ] || e2e_fail "a later job went back to the first queue"
for f in "$cups"/out/*/job-*.pdf; do
    [ "$(pdfinfo "$f" 2>/dev/null | sed -n 's/^Pages:[[:space:]]*//p')" = 2 ] || e2e_fail "$f is not the two-page list"
done

# 5: input made during a long job. The job is open while the toolkit's copy
# of it lies in the work folder's tmp/ (beside the toolkit's runtime folder).
long=30000
sqlite3 "$work/run/banco/B.db" "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $long)
    INSERT INTO contatos SELECT printf('Bia %05d', i), '3333-0000', '9999-0000', 'bia@example.org', 'nota' FROM n;" ||
    e2e_fail "cannot fill the letter table B"
job_open() { [ -n "$(ls -A "$work/tmp" | grep -vx runtime-root)" ]; }
job_open && e2e_fail "the work folder's tmp/ is not empty before the long job: $(ls -A "$work/tmp")"
e2e_choose_letter 1
print Return
e2e_until job_open 20 || e2e_fail "the long job did not begin"
e2e_click 539 73        # the print button
xdotool key alt+i       # its accelerator
e2e_click 565 37        # the close spot, which asks before leaving
job_open || e2e_fail "the long job ended before the input was made: it is too short to tell"
arrived second 3 "the long job"
e2e_still '[ -z "$(e2e_other_window)" ]' 2 ||
    e2e_fail "input made during the job brought up a window afterwards: $(xdotool getwindowname "$(e2e_other_window)" 2>/dev/null)"
e2e_running || e2e_fail "the program ended after input made during a job"
[ "$(jobs_in second)" = 3 ] || e2e_fail "$(jobs_in second) jobs on the second queue after the long job, not 3"
pdftotext "$(last_job second)" - 2>/dev/null | grep -q "Bia $long" ||
    e2e_fail "the long job does not hold its last contact: $(pdfinfo "$(last_job second)" 2>&1 | grep Pages)"

e2e_click 300 380
e2e_key "$E2E_WINDOW" alt+F4
e2e_wait_exit 10
[ "$E2E_STATUS" = 0 ] || e2e_fail "the program did not end with status 0 after Alt+F4"

# The server wrote its printcap where it was told, and nothing of the system's changed.
[ -f "$cups/printcap" ] || e2e_fail "the print server did not write its own printcap"
[ "$(system_files)" = "$system_before" ] || e2e_fail "files of the system changed: $(diff <(echo "$system_before") <(system_files))"
echo "PASS: Cancel keeps the first queue (twice), OK moves to the second and later jobs stay there; $records contacts in 2 pages; input during a job of $long contacts did nothing"
