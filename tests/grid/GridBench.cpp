// The grid's refill and repaint while moving through a letter table of a
// million records: next, prior and a page down, each followed by a paint.
#include <benchmark/benchmark.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "data/DB.h"
#include "dbctrls/DBGrids.h"
#include "engine/Engine.h"

namespace {

constexpr int kRecords = 1'000'000;

struct Setup {
    std::filesystem::path folder;
    std::unique_ptr<TComponent> owner;
    std::unique_ptr<QWidget> window;
    TTable* table = nullptr;
    TDBGrid* grid = nullptr;

    Setup() {
        // The process id keeps two runs at the same time from sharing a folder.
        folder = std::filesystem::temp_directory_path() / ("grid-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        {
            SQLite::Database db((folder / "A.db").string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
            db.exec(engine::kLetterTableLayout);
            // A single transaction for the million inserts; a commit per row would dominate the
            // preparation.
            SQLite::Transaction tx(db);
            SQLite::Statement ins(db, "INSERT INTO contatos VALUES (?, ?, ?, ?, ?)");
            char name[32];
            for (int i = 0; i < kRecords; ++i) {
                // Padded to seven digits, the names sort in the order in which they are inserted,
                // from "Contato 0000000" to "Contato 0999999".
                std::snprintf(name, sizeof name, "Contato %07d", i);
                ins.bind(1, name);
                ins.bind(2, "3333-4444");
                ins.bind(3, "99999-0000");
                ins.bind(4, "alguem@example.com");
                ins.bind(5, "uma nota curta");
                ins.exec();
                ins.reset();
            }
            tx.commit();
        }
        owner = std::make_unique<TComponent>(nullptr);
        window = std::make_unique<QWidget>();
        // Fixed sizes keep the number of visible rows, and with it the work per paint and per
        // page, the same from run to run.
        window->resize(619, 416);
        table = new TTable(owner.get());
        table->SetName("Table1");
        table->SetDatabaseName(folder.string());
        table->SetTableName("A.db");
        auto* source = new TDataSource(owner.get());
        // The grid does not know the table directly; it gets its records through this data source.
        source->SetDataSet(table);
        grid = new TDBGrid(owner.get(), window.get());
        grid->setGeometry(48, 88, 521, 185);
        grid->SetDataSource(source);
        table->Open();
        window->show();
        // Lets Qt handle the pending show and layout events now, so that they do not fall into the
        // first measurement.
        QApplication::processEvents();
    }
    ~Setup() {
        // The table lets go of its file before the folder is removed. The error code keeps a
        // failed removal from throwing here.
        table->Close();
        owner.reset();
        window.reset();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

// Shared by all benchmarks, so each one that moves first puts the table where it needs it. It is a
// pointer because the widgets can be built only after main has created the QApplication.
Setup* setup = nullptr;

void BM_NextAndPaint(benchmark::State& state) {
    setup->table->First();
    for (auto _ : state) {
        setup->table->Next();
        // Going round at the end keeps each iteration a real move, however many are run.
        if (setup->table->Eof()) setup->table->First();
        // repaint draws before it returns. update would only schedule a paint, and the loop would
        // measure almost nothing.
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
    // Read once outside the loop, since the window keeps its size.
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
    // Leaves about 5000 steps before the end is met. Going back again costs two extra moves, but
    // it happens so seldom that it hardly affects the average.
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
    // The same moves as BM_NextAndPaint, so the difference between the two figures is the cost of
    // the paint.
    setup->table->First();
    for (auto _ : state) {
        setup->table->Next();
        if (setup->table->Eof()) setup->table->First();
    }
}
BENCHMARK(BM_NextOnly);

// The counterpart of BM_PageDownAndPaint, again to separate the move from the paint.
void BM_PageDownOnly(benchmark::State& state) {
    setup->table->First();
    const int page = setup->grid->VisibleRowCount();
    for (auto _ : state) {
        setup->table->MoveBy(page);
        if (setup->table->Eof()) setup->table->First();
    }
}
BENCHMARK(BM_PageDownOnly);

// Draws the rows at whatever position the previous benchmark left; nothing moves here.
void BM_PaintOnly(benchmark::State& state) {
    for (auto _ : state) setup->grid->repaint();
}
BENCHMARK(BM_PaintOnly);

}  // namespace

int main(int argc, char** argv) {
    // Must come before the QApplication, which reads the variable as it starts. A platform the
    // user has already chosen is kept.
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Built after the QApplication and deleted before it goes out of scope, because widgets may
    // exist only while the application object does.
    setup = new Setup();
    benchmark::RunSpecifiedBenchmarks();
    delete setup;
    benchmark::Shutdown();
    return 0;
}
