/*
 * Checks that go beyond the journal's own hash chain: reading and writing the `N:HASH` chain head,
 * taking a journal's head, holding a journal against a noted head, and checking one sale's
 * arithmetic. Noted heads come in through parseChainHead and a journal's own head from
 * chainHeadOf. noteMismatch then looks up the hash of sale N and compares its leading digits with
 * the noted ones. Each check returns an empty string when it passes and a reason otherwise.
 */
#include "shop/journal_check.h"

#include "shop/money.h"

#include <cctype>

namespace {

// True for values in the symmetric range -limit..limit, both ends included.
bool within(Centavos value, Centavos limit) { return value >= -limit && value <= limit; }

} // namespace

bool parseChainHead(const std::string& text, ChainHead& head)
{
    const size_t colon = text.find(':');
    // The count before the colon must have 1 to 18 digits, so it always fits a long long; "0:..."
    // is accepted.
    if (colon == std::string::npos || colon == 0 || colon > 18)
        return false;
    // Resets head so the digits accumulate from zero; on a false return head may hold a partly
    // filled value.
    head = ChainHead{};
    for (size_t i = 0; i < colon; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            return false;
        head.sales = head.sales * 10 + (text[i] - '0');
    }
    const std::string hash = text.substr(colon + 1);
    if (hash.size() < HEAD_HASH_DIGITS || hash.size() > 64)
        return false;
    for (char c : hash) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
        // Stored lower-case, so "12:ABCDEF0123456789" gives sales 12 and hash "abcdef0123456789".
        head.hash += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return true;
}

std::string formatChainHead(const ChainHead& head) { return std::to_string(head.sales) + ":" + head.hash; }

ChainHead chainHeadOf(const JournalRead& journal)
{
    // An empty journal has head 0 with 64 zeros, which the other overload cuts to 16 zeros.
    return chainHeadOf(static_cast<long long>(journal.hashes.size()),
                       journal.hashes.empty() ? std::string(64, '0') : journal.hashes.back());
}

ChainHead chainHeadOf(long long sales, const std::string& lastHash)
{
    ChainHead head;
    head.sales = sales;
    // Keeps only the first HEAD_HASH_DIGITS digits of the full hash.
    head.hash = lastHash.substr(0, HEAD_HASH_DIGITS);
    return head;
}

std::string noteMismatch(const JournalRead& journal, const ChainHead& noted)
{
    const long long held = static_cast<long long>(journal.hashes.size());
    // Sale numbers count from 1, so sale N's hash is hashes[N - 1]; a head of 0 sales, or one
    // beyond the journal, passes 64 zeros instead.
    const bool within = noted.sales >= 1 && noted.sales <= held;
    return noteMismatch(held, within ? journal.hashes[noted.sales - 1] : std::string(64, '0'), noted);
}

std::string noteMismatch(long long held, const std::string& notedSaleHash, const ChainHead& noted)
{
    // Counted first: a head beyond the journal is reported as a cut or replaced journal whatever
    // its hash.
    if (noted.sales > held)
        return "the journal holds " + std::to_string(held) + " sales, fewer than the noted " +
               formatChainHead(noted) + ": sales were cut from its end, or it was replaced";
    // Only as many leading digits as the noted hash has are compared, so heads of 16 and of 64
    // digits both work.
    if (notedSaleHash.compare(0, noted.hash.size(), noted.hash) != 0)
        return "sale " + std::to_string(noted.sales) + " is not the one noted as " + formatChainHead(noted) +
               ": the journal was rewritten";
    return {};
}

std::string saleArithmeticProblem(const JournalSale& sale)
{
    if (sale.items.empty() || sale.items.size() > static_cast<size_t>(MAX_CART_ITEMS))
        return "it has " + std::to_string(sale.items.size()) + " lines";
    Centavos sum = 0;
    for (const JournalItem& item : sale.items) {
        // Ranges are checked before the product on the next test is formed.
        if (item.quantity < 1 || !within(item.unitPrice, MAX_PRICE_CENTAVOS) || !within(item.amount, MAX_SALE_CENTAVOS))
            return "a line's quantity or amount is out of range";
        if (item.amount != item.quantity * item.unitPrice)
            return "a line's amount is not its quantity times its unit price";
        sum += item.amount; // at most 100 lines within the limit: no overflow
    }
    // Change may be negative in this range test; the last rule pins it to exactly cash - total.
    if (!within(sale.total, MAX_SALE_CENTAVOS) || !within(sale.taxable, MAX_SALE_CENTAVOS) ||
        !within(sale.vat, MAX_SALE_CENTAVOS) || sale.cash < 0 || sale.cash > MAX_SALE_CENTAVOS ||
        !within(sale.change, 2 * MAX_SALE_CENTAVOS))
        return "an amount is out of range";
    // Rules are tried in this order and the first one broken is the reason returned.
    if (sum != sale.total)
        return "its lines do not add up to its total";
    if (sale.taxable + sale.vat != sale.total)
        return "taxable and VAT do not add up to its total";
    // Example: a total of 11200 needs taxable 10000 and so VAT 1200.
    if (sale.taxable != taxableOf(sale.total))
        return "its taxable amount is not the total less 12 % VAT";
    if (sale.cash < sale.total)
        return "its cash does not cover its total";
    if (sale.change != sale.cash - sale.total)
        return "its change is not the cash less the total";
    return {};
}
