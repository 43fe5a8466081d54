/*
 * Carries out `pos stock`. readRequest checks the words and options against a table of action
 * shapes and builds the request, including a fully checked delivery for receive. runStock then
 * selects the store and asks for the admin login. Receive and write-off hand the change and its
 * stock-log line to the lots module. List and expiring load products and lots under the store lock
 * and print from the loaded arrays. Every refusal goes through fail, which gives exit status 1.
 */
#include "cli/stock_command.h"

#include "cli/report_login.h"
#include "shop/lots.h"
#include "store/calendar_date.h"
#include "store/lot_rules.h"
#include "store/store.h"

#include <cstdio>
#include <set>

namespace {

constexpr int DEFAULT_DAYS = 30;
// Upper bound for --days, so datePlusDays is asked for at most this many days.
constexpr int MAX_DAYS = 3660; // ten years ahead is already more than any shelf life

struct StockRequest {
    std::string action;
    std::string barcode; // receive, list
    Lot delivery;        // receive
    // Used by expiring only; stays DEFAULT_DAYS when --days is absent.
    int days = DEFAULT_DAYS;
};

// A whole number of digits only, from 0 to `limit`; false otherwise.
bool readCount(const std::string& text, int limit, int& value)
{
    // At most nine digits keeps stoi within the int range before the limit is compared; empty
    // text, signs and spaces are refused.
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    value = std::stoi(text);
    return value <= limit;
}

bool readRequest(const CommandArguments& arguments, const std::string& today, StockRequest& request,
                 std::string& problem)
{
    const std::vector<std::string>& words = arguments.words;
    if (words.empty()) {
        problem = "say what to do: receive, list, expiring or write-off-expired";
        return false;
    }
    request.action = words[0];
    struct Shape {
        const char* action;
        size_t minWords, maxWords;
        std::set<std::string> options;
    };
    // The allowed word count (action plus barcode) and options of each action. For example, "list
    // B" names a barcode, while "list B C" is refused on C.
    static const Shape shapes[] = {
        {"receive", 2, 2, {"--lot", "--expiry", "--qty"}},
        {"list", 1, 2, {}},
        {"expiring", 1, 1, {"--days"}},
        {"write-off-expired", 1, 1, {}},
    };
    const Shape* shape = nullptr;
    for (const Shape& candidate : shapes) {
        if (request.action == candidate.action)
            shape = &candidate;
    }
    if (!shape) {
        problem = "unknown stock action " + request.action;
        return false;
    }
    // Only receive has a minimum of two words, and words is never empty here, so this message fits
    // the one action it can come from.
    if (words.size() < shape->minWords) {
        problem = request.action + " needs a barcode";
        return false;
    }
    if (words.size() > shape->maxWords) {
        problem = "unexpected argument " + words[shape->maxWords];
        return false;
    }
    // Any option outside the action's set is refused, so list and write-off-expired accept no
    // options at all.
    for (const auto& [option, values] : arguments.options) {
        if (!shape->options.count(option)) {
            problem = option + " is not an option of " + request.action;
            return false;
        }
    }
    if (words.size() > 1)
        request.barcode = words[1];

    if (request.action == "expiring" && arguments.has("--days") &&
        !readCount(arguments.value("--days"), MAX_DAYS, request.days)) {
        problem = "--days " + arguments.value("--days") + " is not a number of days from 0 to " +
                  std::to_string(MAX_DAYS);
        return false;
    }
    // A non-receive request is complete here; the remaining checks build the delivery lot.
    if (request.action != "receive")
        return true;

    for (const char* option : {"--lot", "--expiry", "--qty"}) {
        if (!arguments.has(option)) {
            problem = std::string("receive needs ") + option;
            return false;
        }
    }
    Lot& lot = request.delivery;
    lot.barcode = request.barcode;
    lot.code = arguments.value("--lot");
    lot.expiry = arguments.value("--expiry");
    // The same 49-character limit the cashier menu reads a barcode with; empty names and names
    // with a comma are refused.
    if (lot.barcode.empty() || lot.barcode.size() > 49 || lot.barcode.find(',') != std::string::npos) {
        problem = "\"" + lot.barcode + "\" is not a barcode";
        return false;
    }
    if (!validLotCode(lot.code)) {
        problem = "--lot " + lot.code + " is not a lot code (1 to 30 letters, digits, - . /)";
        return false;
    }
    if (!isCalendarDate(lot.expiry)) {
        problem = "--expiry " + lot.expiry + " is not a date (YYYY-MM-DD)";
        return false;
    }
    // A lot that lotExpired already counts as past today is refused before any login is asked.
    if (lotExpired(lot.expiry, today)) {
        problem = "--expiry " + lot.expiry + " is already past: an expired lot is not received";
        return false;
    }
    // readCount accepts 0, so zero is refused separately to make the range 1 to MAX_LOT_QUANTITY.
    if (!readCount(arguments.value("--qty"), MAX_LOT_QUANTITY, lot.quantity) || lot.quantity == 0) {
        problem = "--qty " + arguments.value("--qty") + " is not a number of units from 1 to " +
                  std::to_string(MAX_LOT_QUANTITY);
        return false;
    }
    return true;
}

// Prints the refusal on standard error and gives the exit status 1 that runStock returns as is.
int fail(const std::string& why)
{
    std::fprintf(stderr, "\xE2\x9D\x8C pos stock: %s. Nothing was changed.\n", why.c_str());
    return 1;
}

// Linear search of the loaded products; null when no barcode matches.
const Product* productNamed(const std::string& barcode)
{
    for (int i = 0; i < productCount; ++i) {
        if (barcode == products[i].barcode)
            return &products[i];
    }
    return nullptr;
}

int receive(const StockRequest& request, const std::string& admin)
{
    std::string why;
    const Lot& lot = request.delivery;
    // receiveLot gets its log line built from the admin name and the lot, and on failure leaves
    // the reason in why.
    if (!receiveLot(lot, receivedLogLine(admin, lot), why))
        return fail(why);
    const Product* product = productNamed(lot.barcode);
    // Looks up the kept lot with this barcode and code to report what it holds; 0 when none
    // matches. The stock shows 0 and the name is empty when no product matches.
    int held = 0;
    for (const Lot& kept : lots) {
        if (kept.barcode == lot.barcode && kept.code == lot.code)
            held = kept.quantity;
    }
    std::printf("Received %d units of %s (%s), lot %s expiring %s: the lot holds %d, the stock is %d.\n",
                lot.quantity, lot.barcode.c_str(), product ? product->name : "", lot.code.c_str(),
                lot.expiry.c_str(), held, product ? product->stock : 0);
    return 0;
}

int list(const StockRequest& request, const std::string& today)
{
    {
        StoreLock lock;
        if (!lock.held() || !loadProducts() || !loadLots())
            return fail("the store cannot be read (said above)");
    }
    // An unknown barcode is refused, while a known product without lots gets the "kept in no lots"
    // line.
    if (!request.barcode.empty() && !productNamed(request.barcode))
        return fail("no product has the barcode " + request.barcode);
    std::printf("%-15s  %-29s  %-12s  %-10s %8s  %s\n", "BARCODE", "NAME", "LOT", "EXPIRY", "QTY", "");
    int shown = 0;
    for (const Lot& lot : lots) {
        if (!request.barcode.empty() && lot.barcode != request.barcode)
            continue;
        const Product* product = productNamed(lot.barcode);
        std::printf("%-15s  %-29s  %-12s  %-10s %8d  %s\n", lot.barcode.c_str(), product ? product->name : "",
                    lot.code.c_str(), lot.expiry.c_str(), lot.quantity,
                    lot.quantity > 0 && lotExpired(lot.expiry, today) ? "EXPIRED" : "");
        ++shown;
    }
    if (shown == 0)
        std::printf(request.barcode.empty() ? "No lots are kept.\n" : "%s is kept in no lots.\n",
                    request.barcode.c_str());
    return 0;
}

int expiring(const StockRequest& request, const std::string& today)
{
    {
        StoreLock lock;
        if (!lock.held() || !loadProducts() || !loadLots())
            return fail("the store cannot be read (said above)");
    }
    // The last day is today plus request.days, so --days 0 lists lots expiring by today together
    // with those already expired.
    const std::string lastDay = datePlusDays(today, request.days);
    std::printf("Lots expiring by %s (today %s, expired ones included):\n", lastDay.c_str(), today.c_str());
    std::fputs(lotsTable(lotsExpiringBy(lastDay, today)).c_str(), stdout);
    return 0;
}

int writeOff(const std::string& admin, const std::string& today)
{
    std::vector<Lot> writtenOff;
    std::string why;
    // writeOffExpired builds each lot's log line through the lambda and returns the lots it wrote
    // off in writtenOff.
    if (!writeOffExpired(
            today, [&](const Lot& lot) { return writtenOffLogLine(admin, lot); }, writtenOff, why))
        return fail(why);
    if (writtenOff.empty()) {
        std::printf("No expired stock on hand (today %s): nothing was written off.\n", today.c_str());
        return 0;
    }
    // Summed as long long so many large lots cannot overflow an int total.
    long long units = 0;
    for (const Lot& lot : writtenOff) {
        std::printf("Written off: %d units of %s, lot %s, expired on %s\n", lot.quantity, lot.barcode.c_str(),
                    lot.code.c_str(), lot.expiry.c_str());
        units += lot.quantity;
    }
    std::printf("%zu lot%s, %lld units written off; recorded in the stock log.\n", writtenOff.size(),
                writtenOff.size() == 1 ? "" : "s", units);
    return 0;
}

} // namespace

int runStock(const CommandArguments& arguments)
{
    // Today is read once and serves both the argument checks and the action.
    const std::string today = localToday();
    StockRequest request;
    std::string problem;
    if (!readRequest(arguments, today, request, problem))
        return refuseArguments("stock", problem);
    std::string admin;
    // Arguments were checked above, so a bad command line is refused before the store is chosen or
    // credentials are asked.
    if (!selectStore() || !reportLogin(&admin))
        return 1;
    if (request.action == "receive")
        return receive(request, admin);
    if (request.action == "list")
        return list(request, today);
    if (request.action == "expiring")
        return expiring(request, today);
    // Only write-off-expired remains, since readRequest accepts only the four actions in its
    // table.
    return writeOff(admin, today);
}
