// A sale on the PostgreSQL store: one transaction that takes the store
// head's row lock (so receipt numbers and the journal chain follow commit
// order, one sale at a time), takes each line's stock by a conditional
// update, gives the next receipt number, and records the receipt, the
// journal line and the sale's lines. The change id kept with the sale lets
// a sale whose COMMIT went unanswered be found instead of recorded twice.
// Then the receipt file is written in the counter's own folder, for its
// printer.
#include "store/postgres/pg_store.h"

#include "store/postgres/pg_transaction.h"
#include "store/text/fault_point.h"
#include "store/text/journal.h"
#include "store/text/store_files.h"

#include <algorithm>
#include <climits>
#include <cstdio>

namespace {

std::string text(long long value) { return std::to_string(value); }

// All of the sale's lines in one statement.
PgConnection::Statement itemsInsert(const JournalSale& sale)
{
    PgConnection::Statement insert{
        "INSERT INTO sale_items (receipt, line_no, barcode, name, quantity, unit_price, amount) VALUES ", {}};
    for (size_t i = 0; i < sale.items.size(); ++i) {
        const JournalItem& item = sale.items[i];
        const size_t at = insert.values.size();
        insert.sql += (i ? ", (" : "(");
        for (size_t k = 1; k <= 7; ++k)
            insert.sql += "$" + std::to_string(at + k) + (k < 7 ? ", " : ")");
        insert.values.insert(insert.values.end(), {text(sale.receipt), text(static_cast<long long>(i + 1)),
                                                   item.barcode, item.name, text(item.quantity),
                                                   text(item.unitPrice), text(item.amount)});
    }
    return insert;
}

void writeReceiptFile(const JournalSale& sale)
{
    const std::string name = receiptFileName(sale.receipt);
    bool exists = false;
    if (createFileAtomically(name.c_str(), receiptText(sale), exists))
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
    auto body = [&](PgConnection& db) -> TxBodyResult {
        outcome = SaleOutcome{};
        // One round trip: the head's lock, the highest receipt held, and each
        // line's stock taken only where there is enough.
        std::vector<PgConnection::Statement> first = {
            {"SELECT sales, last_line, last_receipt FROM store_head WHERE id = 1 FOR UPDATE", {}},
            {"SELECT COALESCE(MAX(number), 0) FROM receipts", {}},
        };
        for (const JournalItem& item : sale.items)
            first.push_back({"UPDATE products SET stock = stock - $2 WHERE barcode = $1 AND stock >= $2",
                             {item.barcode, text(item.quantity)}});
        std::vector<PgResult> answers = db.execAll(first);
        for (PgResult& answer : answers) {
            if (!answer.ok())
                return {TxEnd::Failed, std::move(answer)};
        }
        if (answers[0].rows() != 1)
            return {TxEnd::Failed, PgResult(nullptr, "the store's head row is missing")};
        for (size_t i = 0; i < sale.items.size(); ++i) {
            if (answers[i + 2].affected() == 1)
                continue;
            PgResult stock = db.exec("SELECT stock FROM products WHERE barcode = $1", {sale.items[i].barcode});
            if (!stock.ok())
                return {TxEnd::Failed, std::move(stock)};
            outcome.shortLine = static_cast<int>(i);
            outcome.available = stock.rows() > 0 ? static_cast<int>(stock.number(0, 0)) : 0;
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
        // A second round trip writes the sale whole and commits it.
        std::vector<PgConnection::Statement> writes = {
            {"INSERT INTO receipts (number, text) VALUES ($1, $2)", {text(sale.receipt), receiptText(sale)}},
            {"INSERT INTO sales (seq, receipt, change_id, line, sold_at, sold_on, cashier, total, taxable, vat, cash,"
             " change_given) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12)",
             {text(answers[0].number(0, 0) + 1), text(sale.receipt), changeId, line, sale.time,
              sale.time.substr(0, 10), sale.cashier, text(sale.total), text(sale.taxable), text(sale.vat),
              text(sale.cash), text(sale.change)}},
            {"UPDATE store_head SET sales = sales + 1, last_line = $1, last_receipt = $2 WHERE id = 1",
             {line, text(sale.receipt)}},
            itemsInsert(sale),
        };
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
