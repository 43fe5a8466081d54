/*
 * Validates lot codes and expiry dates, and plans how a sale line's units come out of one
 * product's lots. Lots holding units are split into in-date and expired totals. Only the in-date
 * lots, sorted by expiry and then code, are drawn from until the quantity is met; the lots
 * themselves are never changed.
 */
#include "store/lot_rules.h"

#include <algorithm>
#include <climits>

bool validLotCode(const std::string& code)
{
    if (code.empty() || code.size() > 30)
        return false;
    return std::all_of(code.begin(), code.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' ||
               c == '.' || c == '/';
    });
}

// YYYY-MM-DD texts order as their dates do.
bool lotExpired(const std::string& expiry, const std::string& today) { return expiry < today; }

bool takeFirstExpiring(const std::vector<Lot>& productLots, int quantity, const std::string& today,
                       std::vector<LotTaken>& taken, int& inDate, int& expired)
{
    // Cleared first, so every false answer leaves `taken` empty.
    taken.clear();
    std::vector<const Lot*> usable;
    long long inDateSum = 0, expiredSum = 0;
    for (const Lot& lot : productLots) {
        if (lot.quantity <= 0)
            continue;
        if (lotExpired(lot.expiry, today)) {
            expiredSum += lot.quantity;
        } else {
            inDateSum += lot.quantity;
            usable.push_back(&lot);
        }
    }
    // The sums run in long long so that many large lots cannot overflow; the totals handed back
    // are capped at INT_MAX.
    inDate = static_cast<int>(std::min<long long>(inDateSum, INT_MAX));
    expired = static_cast<int>(std::min<long long>(expiredSum, INT_MAX));
    if (quantity <= 0 || inDateSum < quantity)
        return false;
    // Ties on expiry are broken by code, so the split is the same whatever order the lots arrive
    // in.
    std::sort(usable.begin(), usable.end(), [](const Lot* a, const Lot* b) {
        return a->expiry != b->expiry ? a->expiry < b->expiry : a->code < b->code;
    });
    int left = quantity;
    for (const Lot* lot : usable) {
        const int units = std::min(left, lot->quantity);
        taken.push_back({lot->code, lot->expiry, units});
        left -= units;
        if (left == 0)
            break;
    }
    return true;
}
