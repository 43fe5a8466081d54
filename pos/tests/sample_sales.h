// Sales the tests record: sale n sells n units of one product, on one of
// three days, at one of two cashiers; or a one-line sale paid exactly.
#pragma once

#include "shop/money.h"
#include "store/records.h"

#include <string>

inline JournalSale saleNumber(int n)
{
    JournalSale sale;
    sale.receipt = n;
    sale.time = "2026-12-0" + std::to_string(n % 3 + 1) + "T10:1" + std::to_string(n % 10) + ":00+08:00";
    sale.cashier = n % 2 ? "ana" : "ben";
    sale.items.push_back({"A1", "Aspirin \"500\"", n, 250, 250LL * n, {}});
    sale.total = 250LL * n;
    sale.taxable = taxableOf(sale.total);
    sale.vat = sale.total - sale.taxable;
    sale.cash = 100000;
    sale.change = sale.cash - sale.total;
    return sale;
}

// `quantity` units of one product sold by ana at `time`, paid exactly.
inline JournalSale oneLineSale(const std::string& barcode, const std::string& name, Centavos price, int quantity,
                               const std::string& time)
{
    JournalSale sale;
    sale.time = time;
    sale.cashier = "ana";
    sale.items.push_back({barcode, name, quantity, price, price * quantity, {}});
    sale.total = sale.cash = price * quantity;
    sale.taxable = taxableOf(sale.total);
    sale.vat = sale.total - sale.taxable;
    return sale;
}
