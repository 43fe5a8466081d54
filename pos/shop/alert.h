// Low-stock warning and the supplier e-mail after a sale addition.
#pragma once

#include "store/store.h"

constexpr int LOW_STOCK_THRESHOLD = 3;

void checkStockAndSendAlert(Product& product);
void sendLowStockEmail(Product& product);
