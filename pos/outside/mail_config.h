// The e-mail settings of the store: `mail.conf` in the store folder, lines
// "name=value" with the names sender, supplier, host and api_key (blanks
// around either side are dropped; blank lines and lines starting with '#'
// are passed over). A name not given keeps its default below; api_key has
// none, and without it no e-mail is sent.
#pragma once

#include <string>
#include <vector>

constexpr const char* MAIL_CONFIG_FILE = "mail.conf";

struct MailSettings {
    std::string sender = "store@orva-pharmacy.example.com";
    std::string supplier = "supplier@example.com";
    std::string host = "mail-api.example.com";
    std::string apiKey;
};

// The settings in `text`; each line that is not one of the four settings is
// described in `problems` (and otherwise passed over).
MailSettings parseMailSettings(const std::string& text, std::vector<std::string>& problems);

// Reads MAIL_CONFIG_FILE. A missing file gives the defaults; a file that
// cannot be read gives false with the reason in `problems`.
bool readMailSettings(MailSettings& settings, std::vector<std::string>& problems);
