// What both stores agree on about lots: which lot codes and quantities are
// accepted, when a lot is expired, and how a sale line's units are taken from
// a product's lots (first expiring first out).
#pragma once

#include "store/records.h"

#include <string>
#include <vector>

// The most units one lot may hold (a product's stock holds at most INT_MAX).
constexpr int MAX_LOT_QUANTITY = 1000000;

// A lot code: 1 to 30 characters, letters, digits and - . / only (it sits in
// comma-separated files and on labels).
bool validLotCode(const std::string& code);

// Whether a lot with expiry date `expiry` is expired on `today` (both
// YYYY-MM-DD): from the day after its expiry date on.
bool lotExpired(const std::string& expiry, const std::string& today);

// How a sale line of `quantity` units is taken from `productLots` (the lots
// of one product, any order) on `today`: from the lots in date that hold
// units, earliest expiry first (then by code). When they hold enough,
// `taken` lists the units per lot and the answer is true; the lots are not
// changed. Otherwise false, `taken` empty. Either way `inDate` and `expired`
// are the product's units in date and expired on hand.
bool takeFirstExpiring(const std::vector<Lot>& productLots, int quantity, const std::string& today,
                       std::vector<LotTaken>& taken, int& inDate, int& expired);
