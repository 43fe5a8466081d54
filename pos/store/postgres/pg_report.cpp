// What `pos report` reads on the database store. The journal's lines stream
// from the server in one COPY, each line checked by the journal's reader as
// it comes, as on the text store. The sums are the server's: it groups the
// sales by day, cashier and product. Only the sales the report read count
// (seq up to the journal's length), so a sale made since at a counter
// cannot slip into the sums. The server's totals are held against the
// totals of the journal's lines: a sales row changed without its chained
// line would otherwise go unseen in the sums.
//
// The sums are asked for on a second connection while the journal streams
// on the first (the server adds up while pos checks lines), bounded by the
// store head's count of sales read in the journal's own snapshot. A sale's
// seq is given under the head's lock, in the sale's transaction, so the
// sales up to that count are exactly those the snapshot holds; later sales
// have higher numbers and are left out. Those sums are used only when the
// journal read gave just that many sales; otherwise (or when the second
// connection fails) the sums are asked for again afterwards, as before.
#include "store/postgres/pg_store.h"

#include "store/postgres/pg_copy_rows.h"
#include "store/postgres/pg_transaction.h"

#include <memory>

namespace {

// A whole number as the server writes a sum (numeric: no fraction, any length).
ReportSum sumOf(const std::string& text)
{
    ReportSum value = 0;
    const bool negative = !text.empty() && text[0] == '-';
    for (size_t i = negative ? 1 : 0; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value * 10 + (text[i] - '0');
    return negative ? -value : value;
}

// The journal's lines in order, streamed as binary COPY: no escaping to
// undo, and the server sends each row as its scan reaches it, where a
// cursor's FETCH stores a whole batch before sending it. The rows are read
// in seq order through its index; the table holds them in that order.
const std::string JOURNAL_LINES = "COPY (SELECT line FROM sales ORDER BY seq) TO STDOUT (FORMAT binary)";

// The sales (or sale lines, which carry their sale's seq and day) counted.
const std::string RANGE = " WHERE seq <= $1 AND sold_on BETWEEN CAST($2 AS DATE) AND CAST($3 AS DATE)";

// The two sums over the sales up to seq $1 from day $2 to day $3.
const std::string SALES_SUMS = "SELECT to_char(sold_on, 'YYYY-MM-DD'), cashier, count(*), sum(total), sum(taxable),"
                               " sum(vat) FROM sales" +
                               RANGE + " GROUP BY sold_on, cashier";
// Grouped by name too, with each name's latest line (sale, then line: a
// sale has at most MAX_CART_ITEMS lines), so that the name of a product's
// latest sale is found without sorting its lines.
const std::string PRODUCT_SUMS = "SELECT barcode, name, max(seq * 1000 + line_no), sum(quantity), sum(amount)"
                                 " FROM sale_items" +
                                 RANGE + " GROUP BY barcode, name";

// The receipt numbers as the first $1 sales left them: a sale's receipt is
// made in the sale's own transaction, so the receipts of later sales are
// the only ones a later snapshot holds more. Receipt numbers and a sale's
// receipt are each unique, so the receipts that no later sale made are just
// those: the server hashes the few later sales, where a set difference
// would sort every receipt.
const std::string RECEIPTS_UP_TO =
    "SELECT number FROM receipts WHERE NOT EXISTS (SELECT 1 FROM sales WHERE receipt = number AND seq > $1)";

// Sums and receipt numbers asked for on their own connection while the
// journal streams.
struct EarlySums {
    std::string from, to;      // the report's days, told by startSums
    bool wanted = false;       // told and not yet asked for
    long long bound = -1;      // the sales they cover, once asked for
    long long journalRows = -1; // the journal lines the report read
    std::unique_ptr<PgConnection> connection;
    bool received = false;
    std::vector<PgResult> answers;
};
EarlySums early;

// The statements that the early sums are: one read-only transaction whose
// second and third answers are the two sums, the fourth the receipt numbers.
constexpr size_t EARLY_SALES = 1, EARLY_PRODUCTS = 2, EARLY_RECEIPTS = 3, EARLY_STATEMENTS = 5;

// How often (in pieces of the journal's stream, a line each from
// PostgreSQL) the early answers are taken in.
constexpr int EARLY_TAKE_IN = 1000;

// The report's scans run beside each other and beside pos: compiling them
// to machine code costs more than it saves, and parallel workers only take
// the cores the other scans and pos need. Set for the session, outside any
// transaction, so that an engine that has no such setting only answers with
// an error that changes nothing.
void keepScansPlain(PgConnection& db)
{
    db.exec("SET jit = off");
    db.exec("SET max_parallel_workers_per_gather = 0");
}

// Asks for the sums of the first `bound` sales on a connection of their
// own, without waiting for them. Any failure only leaves them unasked: the
// report then asks afterwards.
void askEarlySums(const std::string& conninfo, long long bound)
{
    early.bound = -1;
    early.connection = std::make_unique<PgConnection>(conninfo);
    std::string why;
    const std::vector<std::string> values = {std::to_string(bound), early.from, early.to};
    if (!early.connection->connect(why)) {
        early.connection.reset();
        return;
    }
    keepScansPlain(*early.connection);
    if (!early.connection->sendAll({{"BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY", {}},
                                    {SALES_SUMS, values},
                                    {PRODUCT_SUMS, values},
                                    {RECEIPTS_UP_TO, {std::to_string(bound)}},
                                    {"COMMIT", {}}},
                                   why)) {
        early.connection.reset();
        return;
    }
    early.bound = bound;
}

// The early answers when they cover just the first `salesRead` sales;
// false when there are none such (the caller asks again).
bool earlyAnswers(long long salesRead)
{
    if (!early.connection || early.bound != salesRead)
        return false;
    if (!early.received) {
        early.received = true;
        early.answers = early.connection->receiveAll(EARLY_STATEMENTS);
    }
    for (const PgResult& answer : early.answers) {
        if (!answer.ok())
            return false;
    }
    return early.answers.size() == EARLY_STATEMENTS;
}

// The early sums when they cover just the first `salesRead` sales over
// `from`..`to`; false when there are none such (the caller asks again).
bool takeEarlySums(long long salesRead, const std::string& from, const std::string& to, PgResult& sales,
                   PgResult& products)
{
    const bool fits = early.from == from && early.to == to && earlyAnswers(salesRead);
    if (fits) {
        sales = std::move(early.answers[EARLY_SALES]);
        products = std::move(early.answers[EARLY_PRODUCTS]);
    }
    early.connection.reset();
    early.bound = -1;
    return fits;
}

void add(SalesSums::Row& row, long long sales, ReportSum gross, ReportSum taxable, ReportSum vat)
{
    row.sales += sales;
    row.gross += gross;
    row.taxable += taxable;
    row.vat += vat;
}

} // namespace

bool pg_store::takeEarlyReceiptNumbers(std::vector<int>& numbers)
{
    if (!earlyAnswers(early.journalRows))
        return false;
    const PgResult& rows = early.answers[EARLY_RECEIPTS];
    numbers.clear();
    for (int i = 0; i < rows.rows(); ++i)
        numbers.push_back(static_cast<int>(rows.number(i, 0)));
    return true;
}

void pg_store::startSums(const std::string& from, const std::string& to)
{
    early = EarlySums{};
    early.from = from;
    early.to = to;
    early.wanted = true;
}

bool pg_store::readSalesJournal(const JournalSaleTaker& take, JournalEnd& end, std::string& why)
{
    // Once a sale was handed on, the reading cannot start again after a
    // lost connection (the taker would be given it twice): it fails.
    bool handedOn = false;
    std::string lost;
    const bool sumsWanted = early.wanted;
    early.wanted = false;
    long long linesRead = 0;
    auto read = [&](PgConnection& db) -> TxBodyResult {
        JournalReader reader(take);
        linesRead = 0;
        bool broken = false;
        CopyRowReader rows([&](std::string_view line) {
            handedOn = true;
            ++linesRead;
            broken = !reader.readLine(line);
            return !broken;
        });
        // One snapshot for the whole transaction: the head's count of sales
        // and the lines streamed agree; a sale committed meanwhile is read
        // whole or not at all.
        PgResult step = db.exec("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY");
        if (step.ok() && sumsWanted) {
            step = db.exec("SELECT sales FROM store_head WHERE id = 1");
            if (step.ok() && step.rows() == 1)
                askEarlySums(db.conninfo(), step.number(0, 0));
        }
        // The early answers end with every receipt number: taken in as the
        // lines stream, so that the server is done with them by the end.
        int pieces = 0;
        auto readPiece = [&](std::string_view piece) {
            if (++pieces % EARLY_TAKE_IN == 0 && early.connection)
                early.connection->takeInWaiting();
            return rows.read(piece);
        };
        if (step.ok())
            step = db.copyOut(JOURNAL_LINES, readPiece);
        if (broken) {
            // The rest is not read: nothing to keep of a read-only transaction.
            end = reader.finish();
            return {TxEnd::Abandon, {}};
        }
        if (!rows.error().empty())
            lost = "its lines came in a form this program cannot read: " + rows.error();
        else if (!step.ok() && !handedOn)
            return {TxEnd::Failed, std::move(step)};
        else if (!step.ok())
            lost = step.error();
        else if (!rows.ended())
            lost = "its lines stopped short of their end";
        if (!lost.empty())
            return {TxEnd::Abandon, {}};
        end = reader.finish();
        return {TxEnd::Commit, {}};
    };
    early.journalRows = -1;
    if (connection().connected())
        keepScansPlain(connection());
    const TxOutcome outcome = runTransaction(connection(), read, why);
    if (outcome == TxOutcome::Committed && end.brokenLine == 0)
        early.journalRows = linesRead;
    if (outcome == TxOutcome::Abandoned && !lost.empty()) {
        why = "the sales journal in the store's database: " + lost;
        return false;
    }
    if (outcome == TxOutcome::Failed) {
        why = "the sales journal in the store's database: " + why;
        return false;
    }
    return true;
}

bool pg_store::sumSales(long long salesRead, const SalesSums& journalSums, const std::string& from,
                        const std::string& to, SalesSums& sums, std::string& why)
{
    sums = SalesSums{};
    const std::vector<std::string> values = {std::to_string(salesRead), from, to};
    PgResult sales, products;
    // Both sums in one read-only transaction, again after a lost connection
    // (the retry rule of every change).
    auto read = [&](PgConnection& db) -> TxBodyResult {
        // One pass over the sales for both tables: the rows per day and
        // cashier are few (days x cashiers), and are added up here.
        sales = db.exec(SALES_SUMS, values);
        if (!sales.ok())
            return {TxEnd::Failed, std::move(sales)};
        products = db.exec(PRODUCT_SUMS, values);
        if (!products.ok())
            return {TxEnd::Failed, std::move(products)};
        return {TxEnd::Commit, {}};
    };
    if (!takeEarlySums(salesRead, from, to, sales, products) &&
        runTransaction(connection(), read, why) != TxOutcome::Committed) {
        why = "the report's sums from the store's database: " + why;
        return false;
    }
    for (int r = 0; r < sales.rows(); ++r) {
        const long long count = sales.number(r, 2);
        const ReportSum gross = sumOf(sales.text(r, 3)), taxable = sumOf(sales.text(r, 4)),
                        vat = sumOf(sales.text(r, 5));
        add(sums.byDay[sales.text(r, 0)], count, gross, taxable, vat);
        add(sums.byCashier[sales.text(r, 1)], count, gross, taxable, vat);
        add(sums.all, count, gross, taxable, vat);
    }
    std::map<std::string, ReportSum> latestLine;
    for (int r = 0; r < products.rows(); ++r) {
        const std::string barcode = products.text(r, 0);
        SalesSums::ProductRow& product = sums.byProduct[barcode];
        const ReportSum latest = sumOf(products.text(r, 2));
        auto [seen, first] = latestLine.try_emplace(barcode, latest);
        if (first || latest > seen->second) {
            seen->second = latest;
            product.name = products.text(r, 1);
        }
        product.quantity += sumOf(products.text(r, 3));
        product.amount += sumOf(products.text(r, 4));
    }
    // The journal's own totals over the same days.
    ReportSum quantity = 0, amount = 0, quantityRows = 0, amountRows = 0;
    for (const auto& [barcode, row] : journalSums.byProduct) {
        quantity += row.quantity;
        amount += row.amount;
    }
    for (const auto& [barcode, row] : sums.byProduct) {
        quantityRows += row.quantity;
        amountRows += row.amount;
    }
    if (!(journalSums.all == sums.all) || quantity != quantityRows || amount != amountRows) {
        why = "the sales rows of the store's database do not add up to its journal lines (the rows were changed "
              "apart from the journal)";
        return false;
    }
    return true;
}
