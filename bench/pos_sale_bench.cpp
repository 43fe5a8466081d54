// Finishing a sale (reload the store, total the cart, and record the sale in
// one step: stock checked, journal line synced, receipt written whole and
// synced, stock taken) in an empty folder, and in one that holds 10,000
// receipts and a journal of 100,000 sales. The folder lies under the working
// folder, so run it from a real disk (the build tree), not a RAM disk.
// BM_ReceiptFolderScan is the one scan of the folder that the first sale
// after a start makes (and every sale after another counter changed the folder).
// BM_OpenStore is the start of pos in the large folder (its CPU time counts).
// The third argument of BM_FinishSale keeps Paracetamol in that many lots
// (lots.txt), so that a sale of a product in lots compares with one without.
#include "shop/sale.h"
#include "store/store.h"
#include "store/text/journal.h"
#include "store/text/receipt_files.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

JournalSale sampleSale(int receipt)
{
    JournalSale sale;
    sale.receipt = receipt;
    sale.time = journalTime(1765000000);
    sale.cashier = "ana";
    sale.items.push_back({"A1", "Paracetamol 500mg", 2, 550, 1100, {}});
    sale.items.push_back({"B2", "Vitamin C", 2, 1225, 2450, {}});
    sale.total = 3550;
    sale.taxable = taxableOf(sale.total);
    sale.vat = sale.total - sale.taxable;
    sale.cash = 5000;
    sale.change = 1450;
    return sale;
}

// In the working folder: `receipts` receipt files (numbers 1 up) and a
// journal of `sales` sales (numbers 1 up), written long before the timing.
void makeStoreFolder(long long receipts, long long sales)
{
    for (long long n = 1; n <= receipts; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "receipt%04lld.txt", n);
        if (FILE* f = std::fopen(name, "w")) {
            std::fputs("an earlier sale\n", f);
            std::fclose(f);
        }
    }
    if (sales > 0) {
        std::string previous, text;
        for (int n = 1; n <= sales; ++n) {
            previous = journalLine(sampleSale(n), previous);
            text += previous + "\n";
        }
        FILE* f = std::fopen(JOURNAL_FILE, "wb");
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
}

void BM_FinishSale(benchmark::State& state)
{
    namespace fs = std::filesystem;
    const fs::path start = fs::current_path();
    const fs::path folder = start / ("pos-sale-bench-" + std::to_string(state.range(0)) + "-" +
                                     std::to_string(state.range(1)) + "-" + std::to_string(state.range(2)));
    fs::remove_all(folder);
    fs::create_directory(folder);
    fs::current_path(folder);
    makeStoreFolder(state.range(0), state.range(1));
    if (FILE* f = std::fopen("products.txt", "w")) {
        std::fputs("A1,Paracetamol 500mg,5.50,100000000\nB2,Vitamin C,12.25,100000000\n", f);
        std::fclose(f);
    }
    if (const long long lotCount = state.range(2); lotCount > 0) {
        // Full lots a month apart from 2030 on; the stock follows them at the first reload.
        if (FILE* f = std::fopen("lots.txt", "w")) {
            for (long long n = 0; n < lotCount; ++n)
                std::fprintf(f, "A1,LOT-%03lld,%04lld-%02lld-28,1000000\n", n, 2030 + n / 12, 1 + n % 12);
            std::fclose(f);
        }
    }
    ::sync(); // the receipts are old: none of their writing may fall into the timing
    resetStore();
    resetSale();
    refreshStore();
    for (int i = 0; i < productCount; ++i) {
        CartItem& line = cart[cartCount++];
        line = CartItem{};
        line.product = &products[i];
        line.quantity = 2;
        std::memcpy(line.barcode, products[i].barcode, sizeof line.barcode);
    }
    if (state.range(1) > 0) {
        // A journal kept by this pos has its checkpoint: one sale starts it
        // (the one full read of an older journal), then the folder is
        // forgotten, so the first timed sale scans it as every first sale does.
        refreshStore();
        SaleTotals totals = computeTotals();
        if (recordSale(totals, 100000, 100000 - totals.total).receipt == 0)
            state.SkipWithError("the sale was not recorded");
        forgetReceiptScan();
    }
    int expected = 0;
    for (auto _ : state) {
        refreshStore();
        SaleTotals totals = computeTotals();
        const int number = recordSale(totals, 100000, 100000 - totals.total).receipt;
        if (number == 0 || (expected != 0 && number != expected))
            state.SkipWithError("the receipt did not get the next number");
        expected = number + 1;
    }
    fs::current_path(start);
    fs::remove_all(folder);
}
BENCHMARK(BM_FinishSale)
    ->ArgNames({"receipts", "sales", "lots"})
    ->Args({0, 0, 0})
    ->Args({0, 0, 50})
    ->Args({10000, 100000, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// pos starting in a folder of 10,000 receipts and a 100,000-sale journal
// whose last sale is complete: lock, check the checkpoint, tidy, load.
void BM_OpenStore(benchmark::State& state)
{
    namespace fs = std::filesystem;
    const fs::path start = fs::current_path();
    const fs::path folder = start / "pos-open-bench";
    fs::remove_all(folder);
    fs::create_directory(folder);
    fs::current_path(folder);
    makeStoreFolder(10000, 100000);
    if (FILE* f = std::fopen("products.txt", "w")) {
        std::fputs("A1,Paracetamol 500mg,5.50,100000000\nB2,Vitamin C,12.25,100000000\n", f);
        std::fclose(f);
    }
    resetStore();
    resetSale();
    refreshStore();
    JournalSale sale = sampleSale(0);
    if (commitSale(sale).receipt == 0) // the checkpoint is started once, at the first sale
        state.SkipWithError("the sale was not recorded");
    for (auto _ : state) {
        resetStore();
        if (!openStore())
            state.SkipWithError("the store did not open");
    }
    fs::current_path(start);
    fs::remove_all(folder);
}
BENCHMARK(BM_OpenStore)->Unit(benchmark::kMillisecond);

void BM_ReceiptFolderScan(benchmark::State& state)
{
    namespace fs = std::filesystem;
    const fs::path start = fs::current_path();
    const fs::path folder = start / "pos-scan-bench";
    fs::remove_all(folder);
    fs::create_directory(folder);
    fs::current_path(folder);
    for (int n = 1; n <= state.range(0); ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "receipt%04d.txt", n);
        if (FILE* f = std::fopen(name, "w"))
            std::fclose(f);
    }
    for (auto _ : state) {
        forgetReceiptScan();
        benchmark::DoNotOptimize(firstFreeReceiptNumber());
    }
    fs::current_path(start);
    fs::remove_all(folder);
}
BENCHMARK(BM_ReceiptFolderScan)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the journal adds to each sale: one line appended and synced, after a
// journal of 100,000 sales (the previous line is read from the end).
void BM_AppendToJournal(benchmark::State& state)
{
    namespace fs = std::filesystem;
    const fs::path start = fs::current_path();
    const fs::path folder = start / "pos-journal-bench";
    fs::remove_all(folder);
    fs::create_directory(folder);
    fs::current_path(folder);
    JournalSale sale = sampleSale(0);
    {
        std::string previous, text;
        for (int n = 1; n <= 100000; ++n) {
            sale.receipt = n;
            previous = journalLine(sale, previous);
            text += previous + "\n";
        }
        FILE* f = std::fopen(JOURNAL_FILE, "wb");
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
        ::sync();
    }
    for (auto _ : state) {
        ++sale.receipt;
        JournalAppend appended;
        if (!appendToJournal(sale, appended))
            state.SkipWithError("append failed");
    }
    fs::current_path(start);
    fs::remove_all(folder);
}
BENCHMARK(BM_AppendToJournal)->Unit(benchmark::kMillisecond)->UseRealTime();

// `pos report` over a journal of 100,000 sales, as an owner runs it: the pos
// program started in the store folder with the dates, the admin's name and
// password on its standard input, the report to /dev/null; the time from the
// start to its exit, and the program's own CPU (child_cpu_ms).
void BM_PosReportCommandOver100000Sales(benchmark::State& state)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::current_path() / "pos-report-bench";
    fs::remove_all(folder);
    fs::create_directory(folder);
    JournalSale sale = sampleSale(0);
    {
        std::string previous, text;
        for (int n = 1; n <= 100000; ++n) {
            sale.receipt = n;
            sale.time = journalTime(1765000000LL + n * 300LL); // a sale every five minutes: a year
            sale.cashier = n % 3 ? "ana" : "ben";
            previous = journalLine(sale, previous);
            text += previous + "\n";
        }
        FILE* f = std::fopen((folder / JOURNAL_FILE).c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    const std::string command = "cd '" + folder.string() + "' && printf 'orvapharmacy\\norva123\\n' | exec '" +
                                POS_PROGRAM + "' report --from 2000-01-01 --to 2099-12-31 >/dev/null";
    double child_cpu_ms = 0;
    for (auto _ : state) {
        rusage before{}, after{};
        getrusage(RUSAGE_CHILDREN, &before);
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("pos report failed");
        getrusage(RUSAGE_CHILDREN, &after);
        auto ms = [](const rusage& r) {
            return (r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1e3 + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e3;
        };
        child_cpu_ms += ms(after) - ms(before);
    }
    state.counters["child_cpu_ms"] = benchmark::Counter(child_cpu_ms / static_cast<double>(state.iterations()));
    fs::remove_all(folder);
}
BENCHMARK(BM_PosReportCommandOver100000Sales)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
