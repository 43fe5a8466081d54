// Finishing a sale (reload the store, total the cart, take the next receipt
// number and write the receipt whole, synced) in a folder that holds 0 or
// 10,000 receipts already; each round also saves products.txt once, as the
// cart additions before a sale do. The folder lies under the working folder,
// so run it from a real disk (the build tree), not a RAM disk.
// BM_ReceiptFolderScan is the one scan of the folder that the first sale
// after a start makes (and every sale after another counter changed the folder).
#include "store/text/journal.h"
#include "store/text/receipt_files.h"
#include "shop/journal_check.h"
#include "shop/report_tables.h"
#include "shop/sale.h"
#include "store/text/store_files.h"
#include "store/text/store_lock.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

void BM_FinishSale(benchmark::State& state)
{
    namespace fs = std::filesystem;
    const fs::path start = fs::current_path();
    const fs::path folder = start / ("pos-sale-bench-" + std::to_string(state.range(0)));
    fs::remove_all(folder);
    fs::create_directory(folder);
    fs::current_path(folder);
    for (int n = 1; n <= state.range(0); ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "receipt%04d.txt", n);
        if (FILE* f = std::fopen(name, "w")) {
            std::fputs("an earlier sale\n", f);
            std::fclose(f);
        }
    }
    if (FILE* f = std::fopen("products.txt", "w")) {
        std::fputs("A1,Paracetamol 500mg,5.50,100\nB2,Vitamin C,12.25,40\n", f);
        std::fclose(f);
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
    int expected = static_cast<int>(state.range(0)) + 1;
    for (auto _ : state) {
        saveProducts();
        refreshStore();
        SaleTotals totals = computeTotals();
        if (recordSale(totals, 100000, 100000 - totals.total) != expected++)
            state.SkipWithError("the receipt did not get the next number");
    }
    fs::current_path(start);
    fs::remove_all(folder);
}
BENCHMARK(BM_FinishSale)->Arg(0)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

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
    JournalSale sale;
    sale.time = journalTime(1765000000);
    sale.cashier = "ana";
    sale.items.push_back({"A1", "Paracetamol 500mg", 2, 550, 1100});
    sale.items.push_back({"B2", "Vitamin C", 2, 1225, 2450});
    sale.total = 3550;
    sale.taxable = taxableOf(sale.total);
    sale.vat = sale.total - sale.taxable;
    sale.cash = 5000;
    sale.change = 1450;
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
        if (!appendToJournal(sale))
            state.SkipWithError("append failed");
    }
    fs::current_path(start);
    fs::remove_all(folder);
}
BENCHMARK(BM_AppendToJournal)->Unit(benchmark::kMillisecond)->UseRealTime();

// `pos report` over a journal of 100,000 sales: read the file, check every
// line's hashes and every sale's arithmetic, total and print the report (to /dev/null).
void BM_ReportOver100000Sales(benchmark::State& state)
{
    JournalSale sale;
    sale.cashier = "ana";
    sale.items.push_back({"A1", "Paracetamol 500mg", 2, 550, 1100});
    sale.items.push_back({"B2", "Vitamin C", 2, 1225, 2450});
    sale.total = 3550;
    sale.taxable = taxableOf(sale.total);
    sale.vat = sale.total - sale.taxable;
    sale.cash = 5000;
    sale.change = 1450;
    std::string previous, text;
    for (int n = 1; n <= 100000; ++n) {
        sale.receipt = n;
        sale.time = journalTime(1765000000LL + n * 300LL); // a sale every five minutes: a year
        sale.cashier = n % 3 ? "ana" : "ben";
        previous = journalLine(sale, previous);
        text += previous + "\n";
    }
    FILE* sink = std::fopen("/dev/null", "w");
    for (auto _ : state) {
        JournalRead read = readJournal(text);
        checkSalesArithmetic(read);
        if (read.brokenLine != 0 || read.sales.size() != 100000)
            state.SkipWithError("the journal did not read back");
        printReport(sink, read.sales, "2000-01-01", "2099-12-31", true);
    }
    std::fclose(sink);
}
BENCHMARK(BM_ReportOver100000Sales)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
