/*
 * Reads the mail settings file and checks it before any e-mail is sent. The text is split into
 * name=value lines. Unknown lines become notes, while problems that must stop sending become
 * refusals: an unreadable file, a NUL in a value, a bad host, or an API key that others can read.
 * A missing file gives empty settings and no refusals.
 */
#include "outside/mail_config.h"

#include "store/text/file_text.h"

#include <cctype>

namespace {

std::string trimmed(const std::string& text)
{
    // Strips spaces, tabs and carriage returns at both ends, so "  a b \r" gives "a b" and an
    // all-blank line gives empty text.
    const char* blanks = " \t\r";
    size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::string lineOf(int lineNumber) { return std::string(MAIL_CONFIG_FILE) + " line " + std::to_string(lineNumber); }

} // namespace

bool isHostName(const std::string& host)
{
    // Everything before the first colon is the name. Any second colon ends up in the port, where
    // it fails the digit test.
    const size_t colon = host.find(':');
    const std::string name = host.substr(0, colon);
    if (name.empty() || name.size() > 253)
        return false;
    for (char c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-')
            return false;
    }
    if (colon == std::string::npos)
        return true;
    const std::string port = host.substr(colon + 1);
    // The five-digit limit keeps the value small. Within it, 0 and 65536 are still refused by the
    // range check, while 587 passes.
    if (port.empty() || port.size() > 5)
        return false;
    long value = 0;
    for (char c : port) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
        value = value * 10 + (c - '0');
    }
    return value >= 1 && value <= 65535;
}

MailConfig parseMailConfig(const std::string& text)
{
    MailConfig config;
    MailSettings& settings = config.settings;
    int hostLine = 0;
    size_t start = 0;
    // Blank and comment lines are counted too, so each note points at the real line in the file.
    for (int lineNumber = 1; start < text.size(); ++lineNumber) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = trimmed(text.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line[0] == '#')
            continue;
        size_t equals = line.find('=');
        // A line without '=' gets an empty name and becomes a note.
        std::string name = equals == std::string::npos ? "" : trimmed(line.substr(0, equals));
        std::string value = equals == std::string::npos ? "" : trimmed(line.substr(equals + 1));
        std::string* target = name == "sender"     ? &settings.sender
                              : name == "supplier" ? &settings.supplier
                              : name == "host"     ? &settings.host
                              : name == "api_key"  ? &settings.apiKey
                                                   : nullptr;
        if (!target) {
            config.notes.push_back(lineOf(lineNumber) +
                                   " is not one of sender=, supplier=, host=, api_key= (passed over)");
            continue;
        }
        // A NUL would cut the value short wherever it is passed on as C text.
        if (value.find('\0') != std::string::npos)
            config.refusals.push_back(lineOf(lineNumber) + " holds a NUL character. No e-mail was sent.");
        // The value is stored even when it is refused. A repeated name keeps its last value, and
        // hostLine records which line the host came from.
        if (target == &settings.host)
            hostLine = lineNumber;
        *target = value;
    }
    if (!isHostName(settings.host))
        config.refusals.push_back(lineOf(hostLine) +
                                  ": host must be a host name (letters, digits, dots, hyphens, optional :port). "
                                  "No e-mail was sent.");
    return config;
}

MailConfig readMailConfig()
{
    MailConfig config;
    std::string text, why;
    unsigned permissions = 0;
    switch (readFileText(MAIL_CONFIG_FILE, text, why, &permissions)) {
    case FileTextRead::Missing: return config;
    case FileTextRead::Failed:
        config.refusals.push_back(std::string("cannot read ") + MAIL_CONFIG_FILE + ": " + why);
        return config;
    case FileTextRead::Ok: break;
    }
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        text.erase(0, 3); // the byte-order mark some editors put first
    config = parseMailConfig(text);
#ifndef _WIN32
    // Mask 077 keeps the group and other bits: mode 0644 leaves 044 and is refused, while 0600
    // leaves 0 and passes.
    if (!config.settings.apiKey.empty() && (permissions & 077) != 0)
        config.refusals.push_back(std::string(MAIL_CONFIG_FILE) +
                                  " holds the API key and others can read it. No e-mail was sent: make it "
                                  "readable by the store's account only (chmod 600 " +
                                  MAIL_CONFIG_FILE + ").");
#endif
    return config;
}
