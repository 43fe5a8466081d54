// A sale on the PostgreSQL store: one transaction that takes the store
// head's row lock (so receipt numbers and the journal chain follow commit
// order, one sale at a time), takes each line's stock by a conditional
// update, gives the next receipt number, and records the receipt, the
// journal line and the sale's lines. The change id kept with the sale lets
// a sale whose COMMIT went unanswered be found instead of recorded twice.
// Then the receipt file is written in the counter's own folder, for its
// printer.
//
// A line of a product kept in lots also takes its units from the lots in
// date on the sale's day, first expiring first: the lots of the sale's
// products are read in the first round trip (one statement, so a sale of
// products without lots costs no extra trip), the units are shared out here
// and taken in the second trip with the COMMIT. The lots are read after the
// stock's update has locked their product's row, and whatever changes a
// product's lots (a sale, a delivery, a write-off, a deletion) locks that
// row first: so the lots read are those the sale takes from, without a lock
// on every lot. Should anything still take a lot below zero, the table's
// CHECK refuses it and nothing is recorded.
#include "store/postgres/pg_store.h"

#include "store/lot_rules.h"
#include "store/postgres/pg_transaction.h"
#include "store/text/fault_point.h"
#include "store/text/journal.h"
#include "store/text/store_files.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <map>
#include <set>

namespace {

std::string text(long long value) { return std::to_string(value); }

// All of the sale's lines in one statement.
PgConnection::Statement itemsInsert(const JournalSale& sale, long long seq)
{
    PgConnection::Statement insert{"INSERT INTO sale_items (receipt, line_no, barcode, name, quantity, unit_price,"
                                   " amount, seq, sold_on) VALUES ",
                                   {}};
    for (size_t i = 0; i < sale.items.size(); ++i) {
        const JournalItem& item = sale.items[i];
        const size_t at = insert.values.size();
        insert.sql += (i ? ", (" : "(");
        for (size_t k = 1; k <= 9; ++k)
            insert.sql += "$" + std::to_string(at + k) + (k < 9 ? ", " : ")");
        insert.values.insert(insert.values.end(), {text(sale.receipt), text(static_cast<long long>(i + 1)),
                                                   item.barcode, item.name, text(item.quantity),
                                                   text(item.unitPrice), text(item.amount), text(seq),
                                                   sale.time.substr(0, 10)});
    }
    return insert;
}

// The lots of the sale's products.
PgConnection::Statement lotsOfSale(const JournalSale& sale)
{
    std::set<std::string> barcodes;
    for (const JournalItem& item : sale.items)
        barcodes.insert(item.barcode);
    PgConnection::Statement select{"SELECT barcode, code, to_char(expiry, 'YYYY-MM-DD'), quantity FROM lots"
                                   " WHERE barcode IN (",
                                   {}};
    for (const std::string& barcode : barcodes) {
        select.values.push_back(barcode);
        select.sql += (select.values.size() > 1 ? ", $" : "$") + std::to_string(select.values.size());
    }
    select.sql += ")";
    return select;
}

std::map<std::string, std::vector<Lot>> lotsByProduct(const PgResult& rows)
{
    std::map<std::string, std::vector<Lot>> byProduct;
    for (int i = 0; i < rows.rows(); ++i)
        byProduct[rows.text(i, 0)].push_back(
            {rows.text(i, 0), rows.text(i, 1), rows.text(i, 2), static_cast<int>(rows.number(i, 3))});
    return byProduct;
}

void writeReceiptFile(const JournalSale& sale)
{
    const std::string name = receiptFileName(sale.receipt);
    bool exists = false;
    if (createNewFile(name.c_str(), receiptText(sale), exists))
        return;
    std::printf("\xE2\x9A\xA0 The sale is recorded in the store's database, but its receipt file %s could not be "
                "written in this folder (%s).\n",
                name.c_str(), exists ? "a file of that name is already there" : "the folder cannot be written to");
}

} // namespace

SaleOutcome pg_store::commitSale(JournalSale& sale)
{
    SaleOutcome outcome;
    if (sale.items.empty())
        return outcome;
    const std::string changeId = newChangeId();
    bool numbersUsedUp = false;
    const std::string day = sale.time.substr(0, 10);
    auto body = [&](PgConnection& db) -> TxBodyResult {
        outcome = SaleOutcome{};
        // One round trip: the head's lock, the highest receipt held, each
        // line's stock taken only where there is enough, and then the lots
        // of the sale's products.
        std::vector<PgConnection::Statement> first = {
            {"SELECT sales, last_line, last_receipt FROM store_head WHERE id = 1 FOR UPDATE", {}},
            {"SELECT COALESCE(MAX(number), 0) FROM receipts", {}},
        };
        constexpr size_t FIRST_LINE = 2;
        for (const JournalItem& item : sale.items)
            first.push_back({"UPDATE products SET stock = stock - $2 WHERE barcode = $1 AND stock >= $2",
                             {item.barcode, text(item.quantity)}});
        first.push_back(lotsOfSale(sale));
        std::vector<PgResult> answers = db.execAll(first);
        for (PgResult& answer : answers) {
            if (!answer.ok())
                return {TxEnd::Failed, std::move(answer)};
        }
        if (answers[0].rows() != 1)
            return {TxEnd::Failed, PgResult(nullptr, "the store's head row is missing")};
        std::map<std::string, std::vector<Lot>> lotsLeft = lotsByProduct(answers.back());
        std::vector<PgConnection::Statement> lotTakes;
        for (size_t i = 0; i < sale.items.size(); ++i) {
            JournalItem& item = sale.items[i];
            item.lots.clear();
            auto productLots = lotsLeft.find(item.barcode);
            if (productLots != lotsLeft.end()) {
                // Kept in lots: its units in date, first expiring first.
                const bool inDate = takeFirstExpiring(productLots->second, item.quantity, day, item.lots,
                                                      outcome.available, outcome.expired);
                if (!inDate || answers[i + FIRST_LINE].affected() != 1) {
                    outcome.shortLine = static_cast<int>(i);
                    return {TxEnd::Abandon, {}};
                }
                for (const LotTaken& taken : item.lots) {
                    for (Lot& lot : productLots->second) {
                        if (lot.code == taken.code)
                            lot.quantity -= taken.quantity;
                    }
                    lotTakes.push_back({"UPDATE lots SET quantity = quantity - $3 WHERE barcode = $1 AND code = $2",
                                        {item.barcode, taken.code, text(taken.quantity)}});
                }
                continue;
            }
            if (answers[i + FIRST_LINE].affected() == 1)
                continue;
            PgResult stock = db.exec("SELECT stock FROM products WHERE barcode = $1", {item.barcode});
            if (!stock.ok())
                return {TxEnd::Failed, std::move(stock)};
            outcome.shortLine = static_cast<int>(i);
            outcome.available = stock.rows() > 0 ? static_cast<int>(stock.number(0, 0)) : 0;
            outcome.expired = 0;
            return {TxEnd::Abandon, {}};
        }
        // Numbers go on after the highest the store holds, receipts from before the journal included.
        const long long last = std::max(answers[0].number(0, 2), answers[1].number(0, 0));
        if (last >= INT_MAX) {
            numbersUsedUp = true;
            return {TxEnd::Abandon, {}};
        }
        sale.receipt = static_cast<int>(last + 1);
        const std::string line = journalLine(sale, answers[0].text(0, 1));
        const long long seq = answers[0].number(0, 0) + 1;
        // A second round trip writes the sale whole and commits it.
        std::vector<PgConnection::Statement> writes = {
            {"INSERT INTO receipts (number, text) VALUES ($1, $2)", {text(sale.receipt), receiptText(sale)}},
            {"INSERT INTO sales (seq, receipt, change_id, line, sold_at, sold_on, cashier, total, taxable, vat, cash,"
             " change_given) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12)",
             {text(seq), text(sale.receipt), changeId, line, sale.time,
              sale.time.substr(0, 10), sale.cashier, text(sale.total), text(sale.taxable), text(sale.vat),
              text(sale.cash), text(sale.change)}},
            {"UPDATE store_head SET sales = sales + 1, last_line = $1, last_receipt = $2 WHERE id = 1",
             {line, text(sale.receipt)}},
            itemsInsert(sale, seq),
        };
        writes.insert(writes.end(), lotTakes.begin(), lotTakes.end());
        return {TxEnd::Commit, {}, std::move(writes)};
    };
    TxOptions options;
    options.wasCommitted = [&](PgConnection& db, bool& committed) {
        PgResult found = db.exec("SELECT receipt FROM sales WHERE change_id = $1", {changeId});
        committed = found.rows() > 0;
        if (committed)
            sale.receipt = static_cast<int>(found.number(0, 0));
        return found.ok();
    };
    options.beforeCommit = [] { faultPoint("db-sale-ready"); };

    pauseLock();
    std::string why;
    const TxOutcome result = runTransaction(connection(), body, why, options);
    resumeLock();
    if (result != TxOutcome::Committed) {
        for (JournalItem& item : sale.items)
            item.lots.clear();
    }
    if (result == TxOutcome::Abandoned) {
        if (numbersUsedUp)
            std::printf("\xE2\x9D\x8C No receipt number is left in the store's database. Nothing was recorded.\n");
        return outcome;
    }
    if (result == TxOutcome::Failed) {
        std::printf("\xE2\x9D\x8C Cannot record the sale in the store's database: %s. Nothing was recorded; the "
                    "cart is kept, try again.\n",
                    why.c_str());
        sale.receipt = 0;
        return SaleOutcome{};
    }
    faultPoint("db-sale-committed");
    writeReceiptFile(sale);
    outcome = SaleOutcome{};
    outcome.receipt = sale.receipt;
    return outcome;
}
