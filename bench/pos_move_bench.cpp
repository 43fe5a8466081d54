// pos on the database store, each step the pos program started as an owner
// starts it, the admin's name and password on its standard input:
//   BM_PosReport/1000000/{0,1}  `pos report` over a journal of 1,000,000
//                               sales, on the text store (0) and on the
//                               database (1): the time from start to exit;
//   BM_PosDbImport/100000       `pos db import` of a text store of 100,000
//                               sales with their receipt files, into a new
//                               database set up by `pos db init` (untimed).
// With ORVA_POS_BASELINE naming another pos program (an earlier build), the
// reports are also timed with it, as BM_PosReportBaseline, for a before and
// after in one run (--benchmark_enable_random_interleaving mixes them).
// The folders lie under the working folder: run it from a real disk.
#include "private_pg_server.h"

#include "shop/money.h"
#include "store/postgres/pg_connection.h"
#include "store/postgres/pg_schema.h"
#include "store/postgres/pg_store_contents.h"
#include "store/store.h"
#include "store/text/checkpoint.h"
#include "store/text/journal.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

PrivatePgServer& server()
{
    static PrivatePgServer pg(true);
    static const bool started = pg.start();
    (void)started;
    return pg;
}

JournalSale saleNumber(int n)
{
    JournalSale sale;
    sale.receipt = n;
    sale.time = journalTime(1700000000LL + n * 90LL); // a sale every ninety seconds: about three years
    sale.cashier = n % 3 ? "ana" : "ben";
    sale.items.push_back({"A1", "Paracetamol 500mg", 1 + n % 3, 550, (1 + n % 3) * 550LL, {}});
    sale.items.push_back({"B2", "Vitamin C", 2, 1225, 2450, {}});
    sale.total = sale.items[0].amount + sale.items[1].amount;
    sale.taxable = taxableOf(sale.total);
    sale.vat = sale.total - sale.taxable;
    sale.cash = 10000;
    sale.change = sale.cash - sale.total;
    return sale;
}

// A text store of `sales` sales in `folder`, as pos leaves one: tables,
// journal and checkpoint, and each sale's receipt when `receipts`.
StoreContents makeTextStore(const fs::path& folder, int sales, bool receipts)
{
    StoreContents store;
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::string previous, journal;
    for (int n = 1; n <= sales; ++n) {
        const JournalSale sale = saleNumber(n);
        previous = journalLine(sale, previous);
        journal += previous + "\n";
        store.journalLines.push_back(previous);
        store.receipts.emplace_back(n, receipts ? receiptText(sale) : "r");
        if (receipts) {
            FILE* f = std::fopen((folder / receiptFileName(n)).c_str(), "wb");
            std::fputs(store.receipts.back().second.c_str(), f);
            std::fclose(f);
        }
    }
    auto write = [&](const char* name, const std::string& text) {
        FILE* f = std::fopen((folder / name).c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    };
    write("products.txt", "A1,Paracetamol 500mg,5.50,100000000\nB2,Vitamin C,12.25,100000000\n");
    write("admins.txt", "orvapharmacy,orva123,1\n");
    write("cashiers.txt", "ana,secret\nben,secret\n");
    write(JOURNAL_FILE, journal);
    Checkpoint checkpoint;
    checkpoint.applied = static_cast<long long>(journal.size());
    checkpoint.head = sha256Hex(previous);
    checkpoint.highest = sales;
    write(CHECKPOINT_FILE, checkpointRecord(checkpoint));
    store.journal = readJournal(journal);
    ::sync();
    return store;
}

// A new database with the store's schema; its connection string ("" with the reason in `why`).
std::string newDatabase(const std::string& name, std::string& why)
{
    if (!server().running() || !server().createDatabase(name)) {
        why = server().error();
        return "";
    }
    PgConnection connection(server().conninfo(name));
    int version = 0;
    if (!connection.connect(why) || setUpSchema(connection, version, why) != SchemaSetUp::Created)
        return "";
    return server().conninfo(name);
}

// pos started in `folder` with `arguments`, the admin's name and password on
// its standard input; adds the CPU time it used to `cpuMs`. Its standard
// output goes to `output` when one is named.
bool runPos(const fs::path& folder, const std::string& arguments, double& cpuMs,
            const std::string& program = POS_PROGRAM, const fs::path& output = "/dev/null")
{
    const std::string command = "cd '" + folder.string() + "' && printf 'orvapharmacy\\norva123\\n' | exec '" +
                                program + "' " + arguments + " >'" + output.string() + "' 2>/dev/null";
    rusage before{}, after{};
    getrusage(RUSAGE_CHILDREN, &before);
    const bool ok = std::system(command.c_str()) == 0;
    getrusage(RUSAGE_CHILDREN, &after);
    auto ms = [](const rusage& r) {
        return (r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1e3 + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e3;
    };
    cpuMs += ms(after) - ms(before);
    return ok;
}

void timeReport(benchmark::State& state, const std::string& program)
{
    const int sales = static_cast<int>(state.range(0));
    const bool onDatabase = state.range(1) == 1;
    const fs::path folder = fs::current_path() / "pos-report-1m";
    const fs::path output = fs::current_path() / "pos-report-1m.out";
    static StoreContents store; // made once for both stores, removed when the program ends
    static const struct RemoveAtExit {
        fs::path folder;
        ~RemoveAtExit()
        {
            std::error_code ignored;
            fs::remove_all(folder, ignored);
        }
    } removeAtExit{folder};
    if (store.journalLines.size() != static_cast<size_t>(sales))
        store = makeTextStore(folder, sales, false);
    static std::string database, failure;
    if (onDatabase && database.empty() && failure.empty()) {
        database = newDatabase("report_bench_" + std::to_string(getpid()), failure);
        PgConnection connection(database);
        if (database.empty() || !connection.connect(failure) ||
            importStore(connection, store, failure) != ImportOutcome::Imported) {
            failure = "the database could not be filled: " + failure;
            database.clear();
        }
        // A store's tables that grew sale by sale have long been vacuumed in
        // the background; these were filled at once, and autovacuum would
        // otherwise scan them during the timed reports.
        if (!database.empty() && !connection.exec("VACUUM (ANALYZE) sales, sale_items, receipts").ok()) {
            failure = "the database could not be vacuumed";
            database.clear();
        }
    }
    if (onDatabase && database.empty()) {
        state.SkipWithError(failure.c_str());
        return;
    }
    std::error_code ignored;
    fs::remove(folder / "store.conf", ignored);
    if (onDatabase) {
        FILE* f = std::fopen((folder / "store.conf").c_str(), "w");
        std::fprintf(f, "database=%s\n", database.c_str());
        std::fclose(f);
    }
    double cpuMs = 0;
    for (auto _ : state) {
        if (!runPos(folder, "report --from 2000-01-01 --to 2099-12-31", cpuMs, program, output))
            state.SkipWithError("pos report failed");
        // A report that read fewer sales would be quick and wrong.
        std::ifstream printed(output);
        const std::string text((std::istreambuf_iterator<char>(printed)), std::istreambuf_iterator<char>());
        if (text.find("journal intact: " + std::to_string(sales) + " sales\n") == std::string::npos)
            state.SkipWithError("pos report did not read the whole journal");
    }
    state.counters["pos_cpu_ms"] = cpuMs / static_cast<double>(state.iterations());
    fs::remove(folder / "store.conf", ignored);
    fs::remove(output, ignored);
}
void reportArgs(benchmark::internal::Benchmark* b)
{
    b->Args({1000000, 0})->Args({1000000, 1})->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();
}

void BM_PosReport(benchmark::State& state) { timeReport(state, POS_PROGRAM); }
BENCHMARK(BM_PosReport)->Apply(reportArgs);

const bool baselineRegistered = [] {
    const char* baseline = std::getenv("ORVA_POS_BASELINE");
    if (baseline && *baseline)
        benchmark::RegisterBenchmark("BM_PosReportBaseline", timeReport, std::string(baseline))->Apply(reportArgs);
    return true;
}();

void BM_PosDbImport(benchmark::State& state)
{
    const fs::path folder = fs::current_path() / "pos-import-bench";
    makeTextStore(folder, static_cast<int>(state.range(0)), true);
    static int made = 0;
    double cpuMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::string why;
        const std::string database =
            newDatabase("import_bench_" + std::to_string(getpid()) + "_" + std::to_string(++made), why);
        FILE* f = std::fopen((folder / "store.conf").c_str(), "w");
        std::fprintf(f, "database=%s\n", database.c_str());
        std::fclose(f);
        if (database.empty()) {
            state.SkipWithError(("no database: " + why).c_str());
            break;
        }
        state.ResumeTiming();
        if (!runPos(folder, "db import", cpuMs))
            state.SkipWithError("pos db import failed");
    }
    state.counters["pos_cpu_ms"] = cpuMs / static_cast<double>(state.iterations());
    fs::remove_all(folder);
}
BENCHMARK(BM_PosDbImport)->Arg(100000)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
