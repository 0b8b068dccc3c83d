// The cost of the key search with its window of 25 rows and of one step
// forward or back, through the engine and as the bare prepared SQLite query
// the engine rests on, on letter tables of 10^3 and 10^6 records.
// Run by hand: engine_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "tests/support/DataFolder.h"

namespace {

constexpr int kWindow = 25;

// Seven padded digits make text order equal number order for both sizes used: record 42 is "Nome
// 0000042", twelve characters long.
std::string NameOf(long i) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "Nome %07ld", i);
    return buffer;
}

// One generated letter table per size, made once in a temporary folder.
struct Fixture {
    testsupport::DataFolder data;
    std::string folder = data.Path();
    std::unique_ptr<engine::Table> table;
    std::unique_ptr<SQLite::Database> bare;
    std::vector<std::string> probes;  // search texts in random order

    explicit Fixture(long size) {
        // Keys arrive out of order, as typed by people over the years.
        data.MakeLetterTable("A.db", size, [size](long i) {
            const long k = (i * 7919) % size;
            return std::vector<std::string>{NameOf(k), "3222-" + std::to_string(k % 10000),
                                            "9" + std::to_string(10000000 + k),
                                            "contato" + std::to_string(k) + "@exemplo.com.br",
                                            "observação " + std::to_string(k)};
        });
        table = engine::Table::Open(folder, "A.db");
        bare = std::make_unique<SQLite::Database>(folder + "/A.db", SQLite::OPEN_READWRITE);
        std::mt19937 random(7);
        std::uniform_int_distribution<long> pick(0, size - 1);
        for (int i = 0; i < 4096; ++i) probes.push_back(NameOf(pick(random)).substr(0, 9 + i % 3));
    }
    ~Fixture() {
        table.reset();
        bare.reset();
    }
};

Fixture& For(long size) {
    // Fixtures are built on first request and shared by all later benchmarks of that size. Callers
    // ask for theirs before the timing loop, so the build is not measured; the folders go when the
    // map is destroyed at exit.
    static std::map<long, std::unique_ptr<Fixture>> fixtures;
    auto& f = fixtures[size];
    if (!f) f = std::make_unique<Fixture>(size);
    return *f;
}

// The rowid comes first, so the table's own fields are columns 1 to 5 in ReadAll.
const std::string kColumns = R"(rowid, "Nome", "Tel. Residencial", "Tel. Celular", "E-mail", "OBS")";
// SQLite can use an index for a comparison or ordering only when the collation matches the
// index's.
const std::string kKey = R"("Nome" COLLATE "NOCASE")";

// Reads every column of every row, as the engine does.
int ReadAll(SQLite::Statement& q, std::vector<std::string>& cells) {
    // Copies the texts out so that the bare figures include the cost of fetching them. `cells`
    // must already hold five strings, and each row overwrites the one before. The reset at the end
    // frees the statement for its next binding.
    int rows = 0;
    while (q.executeStep()) {
        for (int c = 1; c <= 5; ++c) cells[c - 1] = q.getColumn(c).getString();
        benchmark::DoNotOptimize(q.getColumn(0).getInt64());
        ++rows;
    }
    q.reset();
    return rows;
}

void EngineSeekWindow(benchmark::State& state) {
    auto& f = For(state.range(0));
    std::size_t i = 0;
    for (auto _ : state) {
        // The remainder wraps round the 4096 probes, however many iterations the library chooses.
        auto rows = f.table->SeekNearest(engine::Value::Text(f.probes[i++ % f.probes.size()]), kWindow);
        benchmark::DoNotOptimize(rows.data());
    }
}

void BareSeekWindow(benchmark::State& state) {
    auto& f = For(state.range(0));
    // Index entries with equal keys are stored in rowid order, so the added rowid costs no
    // separate sort.
    SQLite::Statement q(*f.bare, "SELECT " + kColumns + " FROM contatos WHERE " + kKey + " >= ? ORDER BY " + kKey +
                                     ", rowid LIMIT ?");
    std::vector<std::string> cells(5);
    std::size_t i = 0;
    for (auto _ : state) {
        q.bind(1, f.probes[i++ % f.probes.size()]);
        q.bind(2, kWindow);
        benchmark::DoNotOptimize(ReadAll(q, cells));
    }
}

// Next and prior: one step from the current row, turning at the ends.
void EngineStep(benchmark::State& state, bool forward) {
    auto& f = For(state.range(0));
    engine::Row at = f.table->SeekNearest(engine::Value::Text(f.probes[0]), 1).at(0);
    for (auto _ : state) {
        // A step past the end returns no rows, and the same iteration then runs a second query to
        // turn round.
        auto rows = forward ? f.table->After(at, 1) : f.table->Before(at, 1);
        if (rows.empty()) rows = forward ? f.table->First(1) : f.table->Last(1);
        at = std::move(rows[0]);
    }
}
void EngineNext(benchmark::State& state) { EngineStep(state, true); }
void EnginePrior(benchmark::State& state) { EngineStep(state, false); }

// Compares the name alone, with no tie-break on rowid. That is enough here because the generated
// names are all different.
void BareStep(benchmark::State& state, bool forward) {
    auto& f = For(state.range(0));
    SQLite::Statement q(*f.bare, "SELECT " + kColumns + " FROM contatos WHERE " + kKey + (forward ? " > ?" : " < ?") +
                                     " ORDER BY " + kKey + (forward ? ", rowid" : " DESC, rowid DESC") + " LIMIT 1");
    std::vector<std::string> cells(5);
    std::string key = f.table->SeekNearest(engine::Value::Text(f.probes[0]), 1).at(0).values[0].text;
    for (auto _ : state) {
        q.bind(1, key);
        if (ReadAll(q, cells) == 0) {
            // The byte 0xFF sorts after the ASCII names, so the backward walk resumes at the last
            // record. Unlike EngineStep, the turn takes effect in the next iteration, and this one
            // has cost a single query that found nothing.
            key = forward ? "" : "\xff";
            continue;
        }
        key = cells[0];
    }
}
void BareNext(benchmark::State& state) { BareStep(state, true); }
void BarePrior(benchmark::State& state) { BareStep(state, false); }

// The argument reaches each benchmark as state.range(0), the number of records.
#define SIZES Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond)
BENCHMARK(EngineSeekWindow)->SIZES;
BENCHMARK(BareSeekWindow)->SIZES;
BENCHMARK(EngineNext)->SIZES;
BENCHMARK(BareNext)->SIZES;
BENCHMARK(EnginePrior)->SIZES;
BENCHMARK(BarePrior)->SIZES;

}  // namespace

BENCHMARK_MAIN();
