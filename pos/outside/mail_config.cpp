#include "outside/mail_config.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

std::string trimmed(const std::string& text)
{
    const char* blanks = " \t\r";
    size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

} // namespace

MailSettings parseMailSettings(const std::string& text, std::vector<std::string>& problems)
{
    MailSettings settings;
    size_t start = 0;
    for (int lineNumber = 1; start < text.size(); ++lineNumber) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = trimmed(text.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line[0] == '#')
            continue;
        size_t equals = line.find('=');
        std::string name = equals == std::string::npos ? "" : trimmed(line.substr(0, equals));
        std::string value = equals == std::string::npos ? "" : trimmed(line.substr(equals + 1));
        std::string* target = name == "sender"     ? &settings.sender
                              : name == "supplier" ? &settings.supplier
                              : name == "host"     ? &settings.host
                              : name == "api_key"  ? &settings.apiKey
                                                   : nullptr;
        if (!target) {
            problems.push_back(std::string(MAIL_CONFIG_FILE) + " line " + std::to_string(lineNumber) +
                               " is not one of sender=, supplier=, host=, api_key= (passed over)");
            continue;
        }
        *target = value;
    }
    return settings;
}

bool readMailSettings(MailSettings& settings, std::vector<std::string>& problems)
{
    settings = MailSettings{};
    FILE* in = std::fopen(MAIL_CONFIG_FILE, "rb");
    if (!in) {
        if (errno == ENOENT)
            return true;
        problems.push_back(std::string("cannot read ") + MAIL_CONFIG_FILE + ": " + std::strerror(errno));
        return false;
    }
    std::string text;
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, in)) > 0)
        text.append(chunk, n);
    bool failed = std::ferror(in) != 0;
    std::fclose(in);
    if (failed) {
        problems.push_back(std::string("cannot read ") + MAIL_CONFIG_FILE);
        return false;
    }
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        text.erase(0, 3); // the byte-order mark some editors put first
    settings = parseMailSettings(text, problems);
    return true;
}
