// print_bench [--rows N] [--landscape] [--pairs N] [--warmup N] [--side both|program|bare]
//             [--check] [--repaint update|expose [--limit-ms MS]] [--pdf-dir DIR]
//
// Printing the contact list of a letter table of N generated contacts
// (10^4 unless told) to a PDF file, from OK in the print dialog to the
// finished file: the program's print command on its real window (the working
// screen of letter "A", the dialog answered OK as soon as it shows) against the
// bare QPrinter + QPainter job of BarePrint.cpp on the same paper. The sides
// alternate, which one goes first changing from pair to pair; the warm-up
// pairs are not counted.
//
// --check    compares the drawing of one job of each side (texts, places,
//            page breaks) and fails at the first difference.
// --repaint  asks the window for a repaint every 5 ms during one more job of
//            the program (see RepaintProbe.h) and gives the longest wait; with
//            --limit-ms it fails when a wait is longer, or when the job is too
//            short to tell.
// --pdf-dir  keeps the last PDF of each side there, program.pdf and bare.pdf.
// --side     the jobs of one side only, for a profiler.
#include <QApplication>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/BarePrint.h"
#include "bench/BenchSupport.h"
#include "bench/RepaintProbe.h"
#include "forms/ComboBox.h"
#include "forms/Forms.h"
#include "printers/Printers.h"
#include "printing/Printing.h"
#include "uni1/Unit1.h"

namespace {

constexpr const char* kUsage =
    "print_bench [--rows N] [--landscape] [--pairs N] [--warmup N] [--side both|program|bare] [--check] "
    "[--repaint update|expose [--limit-ms MS]] [--pdf-dir DIR]";

struct Options {
    int rows = 10'000;
    bool landscape = false;
    int pairs = 5;
    int warmup = 1;
    bool sides[2] = {true, true};  // program, bare
    bool check = false;
    std::string repaint;
    int limitMs = 0;
    std::string pdfDir;
};

[[noreturn]] void Usage() {
    std::fprintf(stderr, "usage: %s\n", kUsage);
    std::exit(2);
}

Options Parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const auto value = [&] { return i + 1 < argc ? argv[++i] : nullptr; };
        const auto text = [&] {
            const char* v = value();
            if (!v) Usage();
            return std::string(v);
        };
        if (a == "--rows") o.rows = bench::IntArgument(value(), kUsage);
        else if (a == "--landscape") o.landscape = true;
        else if (a == "--pairs") o.pairs = bench::IntArgument(value(), kUsage);
        else if (a == "--warmup") o.warmup = bench::IntArgument(value(), kUsage);
        else if (a == "--check") o.check = true;
        else if (a == "--limit-ms") o.limitMs = bench::IntArgument(value(), kUsage);
        else if (a == "--repaint") o.repaint = text();
        else if (a == "--pdf-dir") o.pdfDir = text();
        else if (a == "--side") {
            const std::string side = text();
            if (side == "program") o.sides[1] = false;
            else if (side == "bare") o.sides[0] = false;
            else if (side != "both") Usage();
        } else Usage();
    }
    if (!o.repaint.empty() && o.repaint != "update" && o.repaint != "expose") Usage();
    if (o.rows < 1) Usage();
    return o;
}

void WaitUntil(const std::function<bool()>& done, int timeoutMs) {
    const std::int64_t deadline = bench::NowNs() + static_cast<std::int64_t>(timeoutMs) * 1'000'000;
    while (!done() && bench::NowNs() < deadline) QApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The window as the print button finds it: the working screen of letter "A",
// through the window's own handlers for the intro's spot and the letter box.
void ShowWorkingScreen() {
    Form1->Show();
    WaitUntil([] { return Form1->windowHandle() && Form1->windowHandle()->isExposed(); }, 5000);
    Form1->Image5Click(nullptr);
    Form1->ComboBox1->SetText("A");
    Form1->ComboBox1Change(nullptr);
    const std::int64_t settled = bench::NowNs() + 200'000'000;
    WaitUntil([&] { return bench::NowNs() >= settled; }, 1000);
}

// Presses OK in the print dialog as soon as it shows; that moment starts the
// job's time. `atOk` runs just before.
class PrintDialogAnswer : public QObject {
public:
    explicit PrintDialogAnswer(std::function<void()> atOk) : atOk_(std::move(atOk)) {
        timer_.setInterval(1);
        connect(&timer_, &QTimer::timeout, this, [this] { Poll(); });
        timer_.start();
    }
    std::int64_t OkTime() const { return okTime_; }

private:
    void Poll() {
        auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        if (okTime_ || !dialog || !dialog->isVisible()) return;
        timer_.stop();
        if (atOk_) atOk_();
        okTime_ = bench::NowNs();
        dialog->accept();
    }

    std::function<void()> atOk_;
    QTimer timer_;
    std::int64_t okTime_ = 0;
};

struct Job {
    double ms = 0;
    int pages = 0;
};

void ExpectFile(const std::string& pdf) {
    std::error_code ec;
    if (std::filesystem::file_size(pdf, ec) == 0 || ec) throw std::runtime_error("no PDF was written: " + pdf);
}

Job ProgramJob(const std::string& pdf, const std::function<void()>& atOk = {}) {
    std::filesystem::remove(pdf);  // else the dialog asks whether to replace it
    PrintDialogAnswer answer(atOk);
    PrintContactList();
    const std::int64_t end = bench::NowNs();
    if (!answer.OkTime()) throw std::runtime_error("the print dialog did not show");
    ExpectFile(pdf);
    return {bench::Ms(end - answer.OkTime()), Printer()->PageNumber()};
}

// The bare job on the paper and at the resolution of the program's last job.
bench::BareJob BareJobFor(const std::string& pdf) {
    return {.table = "banco/A.db",
            .letter = "A",
            .pdf = QString::fromStdString(pdf),
            .layout = Printer()->Device().pageLayout(),
            .resolution = Printer()->Device().resolution(),
            .trace = {}};
}

Job BareJob(const bench::BareJob& job) {
    std::filesystem::remove(job.pdf.toStdString());
    const std::int64_t start = bench::NowNs();
    const int pages = bench::BarePrint(job);
    const std::int64_t end = bench::NowNs();
    ExpectFile(job.pdf.toStdString());
    return {bench::Ms(end - start), pages};
}

std::string Describe(const bench::BareCall& c) {
    if (c.kind == bench::BareCall::NewPage) return "new page";
    return "text \"" + c.text + "\" at " + std::to_string(c.x) + ", " + std::to_string(c.y);
}

// One job of each side, their drawing compared step by step.
bool Check(const std::string& programPdf, const std::string& barePdf) {
    std::vector<bench::BareCall> program, bare;
    Printer()->SetTrace([&](const TPrintCall& c) {
        if (c.kind == TPrintCall::TextOut) program.push_back({bench::BareCall::Text, c.x, c.y, c.text});
        else if (c.kind == TPrintCall::NewPage) program.push_back({bench::BareCall::NewPage, 0, 0, {}});
    });
    ProgramJob(programPdf);
    Printer()->SetTrace(nullptr);
    bench::BareJob job = BareJobFor(barePdf);
    job.trace = [&](const bench::BareCall& c) { bare.push_back(c); };
    bench::BarePrint(job);
    for (std::size_t i = 0; i < std::max(program.size(), bare.size()); ++i) {
        const bool same = i < program.size() && i < bare.size() && program[i].kind == bare[i].kind &&
                          program[i].x == bare[i].x && program[i].y == bare[i].y && program[i].text == bare[i].text;
        if (same) continue;
        std::printf("check: step %zu differs: program %s, bare %s\n", i + 1,
                    i < program.size() ? Describe(program[i]).c_str() : "nothing",
                    i < bare.size() ? Describe(bare[i]).c_str() : "nothing");
        return false;
    }
    std::printf("check: both sides draw the same %zu steps\n", program.size());
    return true;
}

bool Repaint(const Options& o, const std::string& pdf) {
    const auto mode = o.repaint == "expose" ? bench::RepaintProbe::Mode::Expose : bench::RepaintProbe::Mode::Update;
    if (mode == bench::RepaintProbe::Mode::Expose && QGuiApplication::platformName() != QLatin1String("xcb"))
        throw std::runtime_error("--repaint expose needs the X display");
    bench::RepaintProbe probe(Form1, mode);
    const Job job = ProgramJob(pdf, [&] { probe.Start(); });
    const bench::RepaintProbe::Result r = probe.Finish(10'000);
    std::printf("repaint (%s every 5 ms) during a job of %.0f ms: %d requests, %d answers during the job, "
                "%d unanswered; longest wait %.1f ms\n",
                o.repaint.c_str(), job.ms, r.requests, r.answeredBeforeStop, r.unanswered, r.longestWaitMs);
    bench::PrintResult("  longest wait for a repaint (" + o.repaint + ") during one more job, ms", r.longestWaitMs);
    if (o.limitMs <= 0) return r.unanswered == 0;
    std::string failure;
    if (r.unanswered > 0) failure = "requests were never answered";
    else if (job.ms < 3.0 * o.limitMs) failure = "the job is too short to tell: make it longer than 3 x the limit";
    else if (r.requests < job.ms / 10) failure = "too few requests were made during the job";
    else if (r.longestWaitMs > o.limitMs) failure = "a repaint waited longer than " + std::to_string(o.limitMs) + " ms";
    std::printf("repaint: %s\n", failure.empty() ? "every request answered within the limit" : ("FAIL: " + failure).c_str());
    return failure.empty();
}

int RunBench(const Options& o, const std::string& work) {
    const std::string programPdf = work + "/program.pdf";
    const std::string barePdf = work + "/bare.pdf";
    Printer()->PrintToFile(QString::fromStdString(programPdf));  // at the device's own resolution
    // As a user choosing landscape in the set-up dialog would.
    if (o.landscape) Printer()->Device().setPageOrientation(QPageLayout::Landscape);
    bool ok = true;
    if (o.check) ok = Check(programPdf, barePdf);

    const char* side[] = {"program", "bare"};
    std::vector<double> times[2];
    int pages[2] = {};
    for (int pair = -o.warmup; pair < o.pairs && ok; ++pair) {
        Job jobs[2];
        const int first = (pair + o.warmup) % 2;  // who goes first alternates
        for (const int s : {first, 1 - first}) {
            if (!o.sides[s]) continue;
            jobs[s] = s == 0 ? ProgramJob(programPdf) : BareJob(BareJobFor(barePdf));
            pages[s] = jobs[s].pages;
            if (pair >= 0) times[s].push_back(jobs[s].ms);
        }
        std::printf("%-8s", pair < 0 ? "warm-up" : ("pair " + std::to_string(pair + 1)).c_str());
        for (int s = 0; s < 2; ++s)
            if (o.sides[s]) std::printf("  %s %8.1f ms", side[s], jobs[s].ms);
        std::printf("\n");
        std::fflush(stdout);
    }
    if (ok && o.pairs > 0) {
        if (o.sides[0] && o.sides[1] && pages[0] != pages[1]) {
            std::printf("the program printed %d pages, the bare job %d\n", pages[0], pages[1]);
            ok = false;
        }
        std::optional<double> median[2], perRow[2];
        for (int s = 0; s < 2; ++s) {
            if (!o.sides[s]) continue;
            median[s] = bench::Median(times[s]);
            perRow[s] = *median[s] * 1000 / o.rows;
        }
        const std::string what = "printing " + std::to_string(o.rows) + " contacts, " +
                                 (o.landscape ? "landscape" : "portrait") + ", " + std::to_string(pages[o.sides[0] ? 0 : 1]) +
                                 " pages (" + std::to_string(o.pairs) + " pairs)";
        bench::PrintResult(what + ", ms", median[0], median[1]);
        bench::PrintResult("  the same per row, us", perRow[0], perRow[1]);
        if (o.sides[0] && o.sides[1]) {
            std::vector<double> ratios;
            for (int i = 0; i < o.pairs; ++i) ratios.push_back(times[0][i] / times[1][i]);
            std::printf("the pairs' own ratios, median: %.2f\n", bench::Median(ratios));
        }
    }
    if (ok && !o.repaint.empty()) ok = Repaint(o, programPdf);
    if (!o.pdfDir.empty()) {
        std::error_code ec;
        for (const char* name : {"program.pdf", "bare.pdf"})
            std::filesystem::copy_file(work + "/" + name, std::filesystem::path(o.pdfDir) / name,
                                       std::filesystem::copy_options::overwrite_existing, ec);
    }
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = Parse(argc, argv);
    try {
        bench::TempFolder work("print-bench");
        bench::MakeDataFolder(work.Path(), options.rows);
        bench::KeepRuntimeFolderIn(work.Path());
        std::filesystem::current_path(work.Path());  // the window opens banco/ here
        int toolkitArgc = 1;
        char* toolkitArgv[] = {argv[0], nullptr};
        TToolkitApplication toolkit(toolkitArgc, toolkitArgv);
        TApplication application;
        application.Initialize();
        application.CreateForm(Form1);
        ShowWorkingScreen();
        return RunBench(options, work.Path());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "print_bench: %s\n", e.what());
        return 1;
    }
}
