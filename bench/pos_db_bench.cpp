// A sale on the PostgreSQL store beside the same sale on the text store, in
// one run: reload the store, total the cart, record the sale (as Finish
// Transaction does); on the database also with both products kept in 50
// lots each (the sale takes from the one expiring first). The server is a private one started here, syncing its
// writes as a real one does, over its Unix socket; the text store's folder
// lies under the working folder, so run this from a real disk.
// BM_FourCountersSelling: four counters selling at once on one database,
// each a process of its own (forked, with its own folder and connection)
// finishing sales as above; its counter is the sales per second of all four
// together.
#include "private_pg_server.h"

#include "shop/sale.h"
#include "store/postgres/pg_connection.h"
#include "store/postgres/pg_schema.h"
#include "store/store.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

PrivatePgServer& server()
{
    static PrivatePgServer durable(true);
    static const bool started = durable.start();
    (void)started;
    return durable;
}

// A store database with two products of ample stock, each in `lotsEach`
// lots (of a million units each) when not 0; its connection string.
bool makeStoreDatabase(const std::string& name, std::string& conninfo, std::string& why, int lotsEach = 0)
{
    if (!server().running() || !server().createDatabase(name)) {
        why = server().error();
        return false;
    }
    conninfo = server().conninfo(name);
    PgConnection connection(conninfo);
    int version = 0;
    if (!connection.connect(why) || setUpSchema(connection, version, why) != SchemaSetUp::Created)
        return false;
    const std::string stock = lotsEach ? std::to_string(lotsEach * 1000000LL) : "100000000";
    PgResult seeded = connection.exec("INSERT INTO products VALUES (1, 'A1', 'Paracetamol 500mg', 550, " + stock +
                                      "), (2, 'B2', 'Vitamin C', 1225, " + stock + ")");
    if (seeded.ok() && lotsEach > 0)
        seeded = connection.exec("INSERT INTO lots SELECT p.barcode, 'LOT-' || n, DATE '2099-01-01' + n, 1000000"
                                 " FROM products p, generate_series(1, " +
                                 std::to_string(lotsEach) + ") AS n");
    why = seeded.error();
    return seeded.ok();
}

// A fresh folder under the working folder: the text store's, or the one
// holding store.conf for the database.
fs::path enterFreshFolder(const std::string& name)
{
    const fs::path folder = fs::current_path() / name;
    fs::remove_all(folder);
    fs::create_directory(folder);
    fs::current_path(folder);
    return folder;
}

// The store chosen and loaded, with a cart of two units of each product.
bool openWithCart()
{
    resetStore();
    resetSale();
    if (!selectStore() || !openStore() || !refreshStore())
        return false;
    for (int i = 0; i < productCount; ++i) {
        CartItem& line = cart[cartCount++];
        line = CartItem{};
        line.product = &products[i];
        line.quantity = 2;
        std::memcpy(line.barcode, products[i].barcode, sizeof line.barcode);
    }
    return true;
}

bool finishSale()
{
    if (!refreshStore())
        return false;
    const SaleTotals totals = computeTotals();
    return recordSale(totals, 100000, 100000 - totals.total).receipt != 0;
}

void BM_FinishSale(benchmark::State& state)
{
    const bool database = state.range(0) == 1;
    const int lotsEach = static_cast<int>(state.range(1));
    const fs::path start = fs::current_path();
    const fs::path folder = enterFreshFolder(database ? "pos-db-bench-database" : "pos-db-bench-text");
    if (FILE* f = std::fopen("products.txt", "w")) {
        std::fputs("A1,Paracetamol 500mg,5.50,100000000\nB2,Vitamin C,12.25,100000000\n", f);
        std::fclose(f);
    }
    std::string conninfo, why;
    if (database) {
        if (!makeStoreDatabase("bench_one_sale", conninfo, why, lotsEach)) {
            state.SkipWithError(why.c_str());
            fs::current_path(start);
            return;
        }
        std::FILE* conf = std::fopen("store.conf", "w");
        std::fprintf(conf, "database=%s\n", conninfo.c_str());
        std::fclose(conf);
    }
    if (!openWithCart())
        state.SkipWithError("the store did not open");
    for (auto _ : state) {
        if (!finishSale()) {
            state.SkipWithError("the sale was not recorded");
            break;
        }
    }
    resetStore();
    fs::current_path(start);
    fs::remove_all(folder);
    if (database)
        server().execute("postgres", "DROP DATABASE bench_one_sale");
}
BENCHMARK(BM_FinishSale)
    ->ArgNames({"database", "lots"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({1, 50})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_FourCountersSelling(benchmark::State& state)
{
    constexpr int COUNTERS = 4;
    const int salesEach = static_cast<int>(state.range(0));
    const fs::path start = fs::current_path();
    std::string conninfo, why;
    if (!makeStoreDatabase("bench_four_counters", conninfo, why)) {
        state.SkipWithError(why.c_str());
        return;
    }
    // Each counter in a folder of its own (its receipt copies), on the one database.
    std::vector<fs::path> folders;
    for (int c = 0; c < COUNTERS; ++c) {
        folders.push_back(start / ("pos-db-bench-counter" + std::to_string(c)));
        fs::remove_all(folders.back());
        fs::create_directory(folders.back());
        std::FILE* conf = std::fopen((folders.back() / "store.conf").c_str(), "w");
        std::fprintf(conf, "database=%s\n", conninfo.c_str());
        std::fclose(conf);
    }
    long long sold = 0;
    for (auto _ : state) {
        std::vector<pid_t> children;
        for (int c = 0; c < COUNTERS; ++c) {
            const pid_t child = fork();
            if (child == 0) {
                fs::current_path(folders[static_cast<size_t>(c)]);
                bool ok = openWithCart();
                for (int n = 0; ok && n < salesEach; ++n)
                    ok = finishSale();
                std::fflush(stdout);
                _exit(ok ? 0 : 1);
            }
            children.push_back(child);
        }
        bool allSold = true;
        for (pid_t child : children) {
            int status = 0;
            waitpid(child, &status, 0);
            allSold = allSold && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }
        if (!allSold) {
            state.SkipWithError("a counter could not record its sales");
            break;
        }
        sold += COUNTERS * salesEach;
    }
    state.counters["sales_per_second"] = benchmark::Counter(static_cast<double>(sold), benchmark::Counter::kIsRate);
    for (const fs::path& folder : folders)
        fs::remove_all(folder);
    server().execute("postgres", "DROP DATABASE bench_four_counters");
}
BENCHMARK(BM_FourCountersSelling)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

BENCHMARK_MAIN();
