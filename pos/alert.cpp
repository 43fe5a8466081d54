/*
 * Warns on the console about a product running low and passes its name and stock to
 * commandSendLowStockEmail.
 */
#include "alert.h"

#include "commands.h"

#include <cstdio>

void checkStockAndSendAlert(Product& product)
{
    // Stock equal to the threshold still warns.
    if (product.stock > LOW_STOCK_THRESHOLD)
        return;
    std::printf("\n\xE2\x9A\xA0 LOW STOCK WARNING: %s (Remaining: %d)\n", product.name, product.stock);
    sendLowStockEmail(product);
}

void sendLowStockEmail(Product& product)
{
    std::printf("\n\xF0\x9F\x93\xA7 Sending low-stock email for %s...\n", product.name);
    commandSendLowStockEmail(product.name, product.stock);
}
