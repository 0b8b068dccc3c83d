// The grid's refill and repaint while moving through a letter table of a
// million records: next, prior and a page down, each followed by a paint.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "data/DB.h"
#include "dbctrls/DBGrids.h"
#include "tests/support/DataFolder.h"

namespace {

// Names carry the index padded to seven digits, so with a million rows they all have the same
// length and sort in numeric order.
constexpr int kRecords = 1'000'000;

struct Setup {
    testsupport::DataFolder folder;
    std::unique_ptr<TComponent> owner;
    std::unique_ptr<QWidget> window;
    TTable* table = nullptr;
    TDBGrid* grid = nullptr;

    // The grid is wired to the closed table first, and the first show and its events are handled
    // here, so that none of this falls into a timed loop.
    Setup() {
        folder.MakeLetterTable("A.db", kRecords, [](long i) {
            char name[32];
            std::snprintf(name, sizeof name, "Contato %07ld", i);
            return std::vector<std::string>{name, "3333-4444", "99999-0000", "alguem@example.com", "uma nota curta"};
        });
        owner = std::make_unique<TComponent>(nullptr);
        window = std::make_unique<QWidget>();
        window->resize(619, 416);
        table = new TTable(owner.get());
        table->SetName("Table1");
        table->SetDatabaseName(folder.Path());
        table->SetTableName("A.db");
        auto* source = new TDataSource(owner.get());
        source->SetDataSet(table);
        grid = new TDBGrid(owner.get(), window.get());
        grid->setGeometry(48, 88, 521, 185);
        grid->SetDataSource(source);
        table->Open();
        window->show();
        QApplication::processEvents();
    }
    // The grid was built with both the owner and the window, so the owner goes first, while the
    // window still exists. `folder` is declared first and therefore destroyed last, after the
    // table is closed.
    ~Setup() {
        table->Close();
        owner.reset();
        window.reset();
    }
};

// One table and grid for all benchmarks. A pointer, because widgets can only be made once main has
// a QApplication.
Setup* setup = nullptr;

void BM_NextAndPaint(benchmark::State& state) {
    setup->table->First();
    for (auto _ : state) {
        setup->table->Next();
        // Starting over at the end keeps every iteration moving; the jump is timed too, but is
        // rare over a million records.
        if (setup->table->Eof()) setup->table->First();
        // repaint() paints before it returns; update() would only queue a paint, and no event loop
        // runs here.
        setup->grid->repaint();
    }
}
BENCHMARK(BM_NextAndPaint);

void BM_PriorAndPaint(benchmark::State& state) {
    setup->table->Last();
    for (auto _ : state) {
        setup->table->Prior();
        if (setup->table->Bof()) setup->table->Last();
        setup->grid->repaint();
    }
}
BENCHMARK(BM_PriorAndPaint);

void BM_PageDownAndPaint(benchmark::State& state) {
    setup->table->First();
    // Read once, outside the timing: the grid keeps its size during the run.
    const int page = setup->grid->VisibleRowCount();
    for (auto _ : state) {
        setup->table->MoveBy(page);
        if (setup->table->Eof()) setup->table->First();
        setup->grid->repaint();
    }
}
BENCHMARK(BM_PageDownAndPaint);

// The same moves from the far end of the table: no cost grows with the position.
void BM_NextAndPaintNearTheEnd(benchmark::State& state) {
    setup->table->Last();
    // Keeps the walk within the last 5,000 or so records; each time it runs off the end it steps
    // back again.
    setup->table->MoveBy(-5000);
    for (auto _ : state) {
        setup->table->Next();
        if (setup->table->Eof()) {
            setup->table->Last();
            setup->table->MoveBy(-5000);
        }
        setup->grid->repaint();
    }
}
BENCHMARK(BM_NextAndPaintNearTheEnd);

// The refill alone, without the paint.
void BM_NextOnly(benchmark::State& state) {
    setup->table->First();
    for (auto _ : state) {
        // Any update() this causes stays queued, so no paint is timed.
        setup->table->Next();
        if (setup->table->Eof()) setup->table->First();
    }
}
BENCHMARK(BM_NextOnly);

void BM_PageDownOnly(benchmark::State& state) {
    setup->table->First();
    const int page = setup->grid->VisibleRowCount();
    for (auto _ : state) {
        setup->table->MoveBy(page);
        if (setup->table->Eof()) setup->table->First();
    }
}
BENCHMARK(BM_PageDownOnly);

void BM_PaintOnly(benchmark::State& state) {
    // Paints whatever record the previous benchmark, or Setup, left current.
    for (auto _ : state) setup->grid->repaint();
}
BENCHMARK(BM_PaintOnly);

}  // namespace

int main(int argc, char** argv) {
    // Qt picks its platform when QApplication is constructed, so this comes first. A value already
    // set wins.
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    setup = new Setup();
    benchmark::RunSpecifiedBenchmarks();
    // The widgets must be gone before `app` is destroyed on return.
    delete setup;
    benchmark::Shutdown();
    return 0;
}
