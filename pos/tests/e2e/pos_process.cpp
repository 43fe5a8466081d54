// The parts of the process fixture every system shares: the texts, the
// records of the stand-ins and the working folder's files.
#include "pos_process.h"

#include "json_value.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

size_t countOf(const std::string& text, const std::string& needle)
{
    size_t n = 0;
    // The search resumes after the end of each match, so matches never overlap: "aaaa" holds "aa"
    // twice, not three times.
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size()))
        ++n;
    return n;
}

std::string typed(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

::testing::AssertionResult inOrder(const std::string& text, const std::vector<std::string>& pieces)
{
    size_t from = 0;
    for (const std::string& piece : pieces) {
        size_t at = text.find(piece, from);
        if (at == std::string::npos) {
            // The failure names the missing piece, the offset searched from and the whole text.
            return ::testing::AssertionFailure()
                   << "missing (in this order): \"" << piece << "\"\nafter offset " << from << " of:\n" << text;
        }
        // The next search starts past the end of this match: for text "ab", pieces {"a","b"} pass
        // and {"b","a"} fail.
        from = at + piece.size();
    }
    return ::testing::AssertionSuccess();
}

std::string logDateToday()
{
    std::time_t now = std::time(nullptr);
    // "dd/mm/yyyy" takes 10 characters plus the terminator, which fits in 16.
    char text[16];
    std::strftime(text, sizeof text, "%d/%m/%Y", std::localtime(&now));
    return text;
}

std::string notFoundReport(const std::string& tool)
{
#ifdef _WIN32
    // Only the opening quote and the tool name come before the command processor's own wording, so
    // only that part is compared.
    return "'" + tool;
#else
    // The reason after the colon is left out of the expected text.
    return "\xE2\x9D\x8C Could not start " + tool + ": ";
#endif
}

std::string folderOpenedAsFileError()
{
#ifdef _WIN32
    return "Permission denied";
#else
    return "Is a directory";
#endif
}

std::vector<std::string> printArguments(const std::string& receipt)
{
#ifdef _WIN32
    return {"/p", receipt};
#else
    return {receipt};
#endif
}

namespace {

#ifdef _WIN32
// The first line of `text` (taken off it).
std::string takeLine(std::string& text)
{
    const size_t end = text.find('\n');
    std::string line = text.substr(0, end);
    // Without a line feed, the whole rest of the text is the line and the text is left empty.
    text.erase(0, end == std::string::npos ? text.size() : end + 1);
    return line;
}

MailRequest powerShellRequest(const ToolRecord& record)
{
    MailRequest request;
    const std::vector<std::string> fixed{"-NoProfile", "-NonInteractive", "-Command"};
    // Exactly four arguments: the three fixed switches, then the script.
    if (record.args.size() != 4 || !std::equal(fixed.begin(), fixed.end(), record.args.begin())) {
        request.problem = "not the fixed PowerShell arguments";
        return request;
    }
    const std::string& script = record.args[3];
    // The script takes its three values from standard input, in this order,
    // and uses each where it belongs.
    for (const char* piece : {"$uri = [Console]::In.ReadLine(); $key = [Console]::In.ReadLine(); "
                              "$body = [Console]::In.ReadToEnd();",
                              "-Uri $uri ", "-Headers @{ 'api-key' = $key }",
                              "-Body ([Text.Encoding]::UTF8.GetBytes($body))"}) {
        // Each missing piece is added to the problem, so one check reports all of them; an empty
        // problem means all were found.
        if (script.find(piece) == std::string::npos)
            request.problem += std::string("the script lacks ") + piece + "; ";
    }
    std::smatch m;
    if (std::regex_search(script, m, std::regex("-Method ([A-Za-z]+) ")))
        request.method = m[1];
    // Upper-cased, so a test can compare the method with a single spelling on both systems.
    std::transform(request.method.begin(), request.method.end(), request.method.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (std::regex_search(script, m, std::regex("-ContentType '([^']*)'")))
        request.contentType = m[1];
    // Split in the order the script reads its input: the first line is the URL, the second the
    // key, and the rest the body.
    std::string input = record.input;
    request.url = takeLine(input);
    request.apiKey = takeLine(input);
    request.body = input;
    return request;
}
#else
MailRequest curlRequest(const ToolRecord& record)
{
    MailRequest request;
    // The key travels on standard input only, never in the argument list.
    // -q first: curl reads no configuration file of its own, which could send the key elsewhere.
    if (record.args != std::vector<std::string>{"-q", "--silent", "--show-error", "--max-time", "20", "--config", "-"}) {
        request.problem = "not curl's fixed arguments";
        return request;
    }
    bool wellFormed = false;
    // wellFormed is set by the parse, and the entries come back as name and value pairs in their
    // order.
    const auto config = parseCurlConfig(record.input, wellFormed);
    if (!wellFormed || config.size() != 5 || config[0].first != "url" || config[1].first != "request" ||
        config[2].first != "header" || config[3].first != "header" || config[4].first != "data") {
        request.problem = "not a configuration of url, request, two headers and data";
        return request;
    }
    auto headerValue = [&](const std::string& header, const std::string& name) {
        // rfind at position 0 tests for a prefix; a header that does not start with "name: " adds
        // a problem and yields an empty value.
        if (header.rfind(name + ": ", 0) != 0) {
            request.problem += "header \"" + header + "\" is not " + name + "; ";
            return std::string();
        }
        // The 2 skips the colon and the space.
        return header.substr(name.size() + 2);
    };
    request.url = config[0].second;
    request.method = config[1].second;
    request.apiKey = headerValue(config[2].second, "api-key");
    request.contentType = headerValue(config[3].second, "Content-Type");
    request.body = config[4].second;
    return request;
}
#endif

} // namespace

MailRequest mailRequestOf(const ToolRecord& record)
{
#ifdef _WIN32
    return powerShellRequest(record);
#else
    return curlRequest(record);
#endif
}

std::vector<ToolRecord> PosProcessTest::records(const std::string& tool) const
{
    std::vector<std::string> stems;
    for (const auto& entry : fs::directory_iterator(records_)) {
        std::string name = entry.path().filename().string();
        const std::string suffix = ".args";
        // A record counts only once its .args file exists; the recording script moves it into
        // place last, so a record still being written is skipped.
        if (name.rfind(tool + "-", 0) == 0 && name.size() > suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            stems.push_back(records_ + "/" + name.substr(0, name.size() - suffix.size()));
    }
    // Each name carries the start time and the process number, so sorting the names puts the
    // records in start order.
    std::sort(stems.begin(), stems.end());
    std::vector<ToolRecord> found;
    for (const std::string& stem : stems) {
        ToolRecord r;
        r.args = splitLines(readFile(stem + ".args"));
        // Only the curl recorder writes .input; for other tools readFile finds no file and returns
        // an empty string.
        r.input = readFile(stem + ".input");
        std::vector<std::string> cwd = splitLines(readFile(stem + ".cwd"));
        // The first line of what pwd wrote, or empty when that file is empty or missing.
        r.cwd = cwd.empty() ? "" : cwd[0];
        found.push_back(r);
    }
    return found;
}

std::vector<ToolRecord> PosProcessTest::waitForRecords(const std::string& tool, size_t count,
                                                       std::chrono::milliseconds limit) const
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::vector<ToolRecord> found = records(tool);
    // Re-reads every 5 ms; after the deadline it returns whatever it found, possibly fewer than
    // count, so the caller must check the size.
    while (found.size() < count && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        found = records(tool);
    }
    return found;
}

void PosProcessTest::writeWorkFile(const std::string& name, const std::string& content) const
{
    writeFile(workFile(name), content);
}

std::string PosProcessTest::readWorkFile(const std::string& name) const
{
    return withLineFeeds(readFile(workFile(name)));
}

std::string PosProcessTest::readWorkBytes(const std::string& name) const { return readFile(workFile(name)); }

void PosProcessTest::configureMail() const
{
    // Written with a comment line and spaces around "=", the form a store's own file may take.
    writeWorkFile("mail.conf", "# e-mail of the store\napi_key = " + texts::apiKey + "\n");
    // pos sends nothing with a key others can read.
    fs::permissions(workFile("mail.conf"), fs::perms::owner_read | fs::perms::owner_write);
}

bool PosProcessTest::workFileExists(const std::string& name) const { return fs::exists(workFile(name)); }

std::vector<std::pair<std::string, std::string>> PosProcessTest::workSnapshot() const
{
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& entry : fs::directory_iterator(work_)) {
        // Only regular files are taken; the sort by name lets two snapshots be compared as wholes.
        if (entry.is_regular_file())
            files.emplace_back(entry.path().filename().string(), readFile(entry.path().string()));
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::string PosProcessTest::readFile(const std::string& path)
{
    // Binary mode keeps line ends as they are; a file that cannot be opened gives an empty string.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void PosProcessTest::writeFile(const std::string& path, const std::string& content)
{
    // The temporary stream is flushed and closed at the end of the statement; trunc replaces any
    // earlier content.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

std::vector<std::string> PosProcessTest::splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(text);
    // getline drops each line feed, and a final line feed adds no empty line; CR characters stay.
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

std::string PosProcessTest::withLineFeeds(std::string text)
{
#ifdef _WIN32
    // The Windows C library writes text files and the console's output with
    // CR LF line ends.
    for (size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos;)
        text.erase(at, 1);
#endif
    return text;
}
