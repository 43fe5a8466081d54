// The e-mail settings of the store: `mail.conf` in the store folder, lines
// "name=value" with the names sender, supplier, host and api_key (blanks
// around either side are dropped; blank lines and lines starting with '#'
// are passed over). A name not given keeps its default below; api_key has
// none, and without it no e-mail is sent.
//
// The file steers where the API key goes, so a file that could turn the
// request against the store is refused whole and no e-mail is sent: a value
// holding a NUL character, a host that is not a host name, and (POSIX) a file
// holding the key that users other than its owner may read, the way ssh
// refuses such a private key.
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

struct MailConfig {
    MailSettings settings;
    std::vector<std::string> notes;    // lines passed over; the rest of the file still counts
    std::vector<std::string> refusals; // why no e-mail may be sent with this file; empty when one may
};

MailConfig parseMailConfig(const std::string& text);

// Reads MAIL_CONFIG_FILE. A missing file gives the defaults; a file that
// cannot be read is a refusal with the system's reason.
MailConfig readMailConfig();

// Letters, digits, dots and hyphens, optionally ":port" (1 to 65535).
bool isHostName(const std::string& host);
