/*
 * Warns the cashier when a product's stock falls to the threshold or below, then tries to mail the
 * supplier through commandSendLowStockEmail. The settings are read again from mail.conf for each
 * alert.
 */
#include "shop/alert.h"

#include "outside/commands.h"

#include <cstdio>
#include <string>
#include <vector>

void checkStockAndSendAlert(Product& product)
{
    // Every later sale of a product that is already low alerts again.
    if (product.stock > LOW_STOCK_THRESHOLD)
        return;
    std::printf("\n\xE2\x9A\xA0 LOW STOCK WARNING: %s (Remaining: %d)\n", product.name, product.stock);
    sendLowStockEmail(product);
}

void sendLowStockEmail(Product& product)
{
    std::printf("\n\xF0\x9F\x93\xA7 Sending low-stock email for %s...\n", product.name);
    const MailConfig config = readMailConfig();
    for (const std::string& note : config.notes)
        std::printf("\xE2\x9D\x8C %s\n", note.c_str());
    for (const std::string& refusal : config.refusals)
        std::printf("\xE2\x9D\x8C %s\n", refusal.c_str());
    // Notes are shown but do not stop the mail; any refusal does.
    if (!config.refusals.empty())
        return;
    const MailSettings& mail = config.settings;
    if (mail.apiKey.empty()) {
        // The sale goes on; the store learns why no mail went out.
        std::printf("\xE2\x9D\x8C E-mail is not set up: no api_key in mail.conf. No e-mail was sent.\n");
        return;
    }
    commandSendLowStockEmail(mail, product.name, product.stock);
}
