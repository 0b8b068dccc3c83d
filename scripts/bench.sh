#!/usr/bin/env bash
# Measures start-up and printing against bare Qt programs that show and print
# exactly the same, and how long the window waits for a repaint during a print
# job. Builds the benchmarks (Release, as the start command builds the
# program; the bare programs in the same build with the same flags, in
# build/bench), runs them on an X server of its own (Xvfb) with both sides
# alternated, prints each run and then a short table of medians and ratios.
# Every file it writes while measuring stays in a temporary folder that goes
# at the end.
#
# usage: bench.sh [--quick] [startup] [print] [long]
#   startup  process start to the intro on the screen, 30 pairs
#   print    10^4 contacts to PDF, portrait, 7 pairs; the drawing of both
#            sides compared; the longest wait for a repaint during the job
#   long     the same with 10^5 contacts in landscape, 3 pairs (slow)
#   --quick  fewer pairs (10, 3, 1), and no long unless it is named
# With none named, all three run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
usage() { sed -n 's/^# \{0,1\}//; 11,17p' "$0"; }

quick=0
wanted=()
for argument in "$@"; do
  case $argument in
    --quick) quick=1 ;;
    startup|print|long) wanted+=("$argument") ;;
    -h|--help) usage; exit 0 ;;
    *) usage >&2; exit 2 ;;
  esac
done
if [ ${#wanted[@]} -eq 0 ]; then
  wanted=(startup print)
  [ $quick = 1 ] || wanted+=(long)
fi
runs() { [[ " ${wanted[*]} " == *" $1 "* ]]; }
pairs() { if [ $quick = 1 ]; then echo "$2"; else echo "$1"; fi; }

"$root/scripts/install-deps.sh"
build=$root/build/bench
[ -f "$build/build.ninja" ] ||
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DQUARVELO_BENCH=ON >/dev/null
cmake --build "$build" --target startup_bench startup_probe bare_startup print_bench
bin=$build/bench

. "$root/tests/e2e/lib.sh"
e2e_init   # Xvfb 1024 x 768 on a free display, E2E_WORK, removed at the end
export TMPDIR=$E2E_WORK
results=$E2E_WORK/results
: >"$results"
run() {
  echo
  echo "== $1"
  shift
  "$@" 2>"$E2E_WORK/stderr" | tee -a "$results" | grep -v '^RESULT' ||
    { cat "$E2E_WORK/stderr" >&2; echo "bench.sh: $1 failed" >&2; exit 1; }
}

# same_pages A B: the two PDFs hold the same pages: the same bytes but for
# their date, or else the same pixels on every page at 50 dpi.
same_pages() {
  if cmp -s <(grep -av CreationDate "$1") <(grep -av CreationDate "$2"); then
    echo "the two PDFs are the same byte for byte, but for their date"
    return 0
  fi
  local pages page
  pages=$(pdfinfo "$1" | awk '/^Pages:/ {print $2}')
  [ "$pages" = "$(pdfinfo "$2" | awk '/^Pages:/ {print $2}')" ] || { echo "DIFFERENT: the page counts differ"; return 1; }
  for ((page = 1; page <= pages; page++)); do
    cmp -s <(pdftoppm -r 50 -gray -f $page -l $page "$1") <(pdftoppm -r 50 -gray -f $page -l $page "$2") ||
      { echo "DIFFERENT: page $page"; return 1; }
  done
  echo "the two PDFs differ in bytes, but all $pages pages have the same pixels"
}

if runs startup; then
  run "start-up: the program against a bare Qt program showing the intro picture" \
    "$bin/startup_bench" --pairs "$(pairs 30 10)" "$bin/startup_probe" "$bin/bare_startup"
fi
if runs print; then
  mkdir "$E2E_WORK/pdf"
  run "printing 10^4 contacts to PDF: the program against a bare QPrinter + QPainter job" \
    "$bin/print_bench" --rows 10000 --pairs "$(pairs 7 3)" --check --repaint expose --pdf-dir "$E2E_WORK/pdf"
  same_pages "$E2E_WORK/pdf/program.pdf" "$E2E_WORK/pdf/bare.pdf"
fi
if runs long; then
  run "printing 10^5 contacts to PDF in landscape" \
    "$bin/print_bench" --rows 100000 --landscape --pairs "$(pairs 3 1)" --warmup 0 --check --repaint expose
fi

echo
echo "== summary: medians, ratio = program / bare; both sides alternated in one run"
printf '%-72s %10s %10s %7s\n' "" program bare ratio
awk -F'\t' '$1 == "RESULT" { printf "%-72s %10s %10s %7s\n", $2, $3, $4, $5 }' "$results"
