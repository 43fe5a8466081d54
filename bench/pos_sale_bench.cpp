// Finishing a sale (reload the store, total the cart, take the next receipt
// number and write the receipt whole, synced) in a folder that holds 0 or
// 10,000 receipts already; each round also saves products.txt once, as the
// cart additions before a sale do. The folder lies under the working folder,
// so run it from a real disk (the build tree), not a RAM disk.
// BM_ReceiptFolderScan is the one scan of the folder that the first sale
// after a start makes (and every sale after another counter changed the folder).
#include "receipt_files.h"
#include "sale.h"
#include "store.h"
#include "store_lock.h"

#include <benchmark/benchmark.h>

#include <cstdio>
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
        std::snprintf(line.barcode, sizeof line.barcode, "%s", products[i].barcode);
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

} // namespace

BENCHMARK_MAIN();
