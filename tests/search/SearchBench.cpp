// One keystroke's search on a letter table of a million records: from the key
// event on the search box of the real window to the repainted grid, beside
// the bare engine seek for a window of rows. Run by hand:
// build-*/tests/search/search_bench
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <random>

#include <unistd.h>

#include "data/DB.h"
#include "dbctrls/DBGrids.h"
#include "engine/Engine.h"
#include "forms/StdControls.h"
#include "tests/support/DataFolder.h"
#include "uni1/Unit1.h"

namespace {

constexpr int kRecords = 1'000'000;

// Names of five random letters and a running number, so that every prefix
// lands somewhere different in the index.
std::string NameOf(int i) {
    std::uint32_t x = static_cast<std::uint32_t>(i) * 2654435761u + 12345u;
    std::string s;
    for (int k = 0; k < 5; ++k) {
        s += static_cast<char>((k ? 'a' : 'A') + x % 26);
        x = x * 1103515245u + 12345u;
    }
    char number[16];
    std::snprintf(number, sizeof number, " %07d", i);
    return s + number;
}

testsupport::DataFolder* folder = nullptr;

void MakeTable() {
    folder->MakeLetterTable("A.db", kRecords, [](long i) {
        return std::vector<std::string>{NameOf(static_cast<int>(i)), "3333-4444", "99999-0000", "alguem@example.com",
                                        "uma nota curta"};
    });
}

// Alternately types a random letter after a random two-letter text and takes
// it back: every keystroke is one change, one search, one repaint.
void BM_KeystrokeToRepaintedGrid(benchmark::State& state) {
    QLineEdit* box = Form1->Edit1->EditWidget();
    TDBGrid* grid = Form1->DBGrid1;
    std::mt19937 random(7);
    box->setFocus();
    bool typed = false;
    for (auto _ : state) {
        if (typed) {
            QTest::keyClick(box, Qt::Key_Backspace);
        } else {
            // A fresh two-letter text, untimed, so that the timed backspace
            // lands somewhere new too.
            state.PauseTiming();
            box->clear();
            QTest::keyClick(box, static_cast<char>('A' + random() % 26));
            QTest::keyClick(box, static_cast<char>('a' + random() % 26));
            state.ResumeTiming();
            QTest::keyClick(box, static_cast<char>('a' + random() % 26));
        }
        typed = !typed;
        grid->repaint();
    }
    if (Form1->Table1->State() != dsBrowse || Form1->Table1->Eof()) state.SkipWithError("the search went wrong");
    state.counters["rows"] = grid->VisibleRowCount();
}

// The engine alone: the seek and the reading of as many rows as the grid shows.
void BM_EngineSeekNearest(benchmark::State& state) {
    auto table = engine::Table::Open(folder->Path(), "A.db");
    const int rows = Form1->DBGrid1->VisibleRowCount();
    std::mt19937 random(7);
    for (auto _ : state) {
        std::string key{static_cast<char>('A' + random() % 26), static_cast<char>('a' + random() % 26),
                        static_cast<char>('a' + random() % 26)};
        benchmark::DoNotOptimize(table->SeekNearest(engine::Value::Text(key), rows));
    }
    state.counters["rows"] = rows;
}

// The data set's nearest key search alone, with the grid told but not painted.
void BM_TableFindNearest(benchmark::State& state) {
    std::mt19937 random(7);
    for (auto _ : state) {
        std::string key{static_cast<char>('A' + random() % 26), static_cast<char>('a' + random() % 26),
                        static_cast<char>('a' + random() % 26)};
        Form1->Table1->FindNearest({key});
    }
}

// The grid's repaint alone, for comparison.
void BM_GridRepaint(benchmark::State& state) {
    for (auto _ : state) Form1->DBGrid1->repaint();
}

BENCHMARK(BM_KeystrokeToRepaintedGrid)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GridRepaint)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TableFindNearest)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EngineSeekNearest)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    new TApplication();
    Application->Initialize();
    benchmark::Initialize(&argc, argv);

    testsupport::DataFolder data;
    folder = &data;
    MakeTable();
    if (::chdir(data.Root().c_str()) != 0) return 1;
    Application->CreateForm(Form1);
    Form1->Show();
    Form1->EnterWorkingScreen();
    QApplication::processEvents();

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete Form1;
    Form1 = nullptr;
    delete Application;
    return 0;
}
