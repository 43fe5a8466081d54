/*
 * Builds, as plain strings and argument vectors, what pos hands to outside programs: the barcode
 * generator's arguments, the low-stock e-mail as JSON inside a curl config or as PowerShell input,
 * and the print commands. Each store value is escaped for each layer it passes through, first
 * HTML, then JSON, then curl config quoting. safeForCommandProcessor screens text meant for the
 * Windows command line.
 */
#include "outside/commands.h"

#include <cstdio>

namespace {

std::string lowStockHtml(const char* productName, int stock)
{
    // The product name is HTML-escaped so it shows as text and adds no markup.
    return "<h1>Low Stock Alert</h1><p>Product <b>" + htmlEscape(productName) +
           "</b> is almost out of stock. Current quantity: " + std::to_string(stock) + "</p>";
}

} // namespace

std::string barcodesFolderUnder(const char* home) { return std::string(home) + "/ORVA PROJECT/barcodes"; }

std::vector<std::string> barcodeGeneratorArgv(const std::string& folder, const char* barcode)
{
    // The image path is the folder, then the barcode plus .png. For example, folder "/home/u/ORVA
    // PROJECT/barcodes" and barcode "123" give "/home/u/ORVA PROJECT/barcodes/123.png".
    return {"zint", "-b", "20", "-o", folder + "/" + barcode + ".png", "-d", barcode};
}

std::vector<std::string> emailArgv()
{
    // -q must come first: curl then reads no .curlrc, which could send the
    // request, API key and all, somewhere else.
    return {"curl", "-q", "--silent", "--show-error", "--max-time", "20", "--config", "-"};
}

std::vector<std::string> printArgv(const char* fileName) { return {"lp", fileName}; }

std::string jsonEscape(const std::string& text)
{
    std::string out;
    // Bytes are read unsigned, so UTF-8 bytes at 0x80 and above pass through unchanged and only
    // control bytes are escaped.
    for (unsigned char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char code[8];
                std::snprintf(code, sizeof code, "\\u%04x", c);
                out += code;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out;
}

std::string htmlEscape(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string lowStockEmailJson(const MailSettings& mail, const char* productName, int stock)
{
    // Every value taken from the settings or the product goes through jsonEscape, so the finished
    // JSON holds no raw line end and fits on one curl config line.
    return std::string("{\"sender\":{\"email\":\"") + jsonEscape(mail.sender) +
           "\",\"name\":\"ORVA PHARMACY\"},\"to\":[{\"email\":\"" + jsonEscape(mail.supplier) +
           "\",\"name\":\"Supplier\"}],\"subject\":\"Orva Pharmacy Stock Alert\",\"htmlContent\":\"" +
           jsonEscape(lowStockHtml(productName, stock)) + "\"}";
}

std::string curlConfigQuote(const std::string& value)
{
    // Wraps the value in double quotes and puts a backslash before each backslash and quote, so
    // a"b becomes "a\"b".
    std::string out = "\"";
    for (char c : value) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// Config lines end at a line end: one inside a value would start a line of its own.
std::string oneLine(const std::string& value)
{
    std::string out;
    for (char c : value)
        out += (c == '\n' || c == '\r') ? ' ' : c;
    return out;
}

std::string lowStockEmailCurlConfig(const MailSettings& mail, const char* productName, int stock)
{
    // The address and the key are flattened with oneLine. The data line needs no flattening,
    // because the JSON is already escaped.
    return "url = " + curlConfigQuote(oneLine("https://" + mail.host + EMAIL_PATH)) + "\n" +
           "request = \"POST\"\n" + "header = " + curlConfigQuote(oneLine("api-key: " + mail.apiKey)) + "\n" +
           "header = \"Content-Type: application/json\"\n" +
           "data = " + curlConfigQuote(lowStockEmailJson(mail, productName, stock)) + "\n";
}

std::string windowsBarcodeCommand(const char* barcode)
{
    // The empty quoted string is start's window title, so the quoted program path after it is
    // taken as the program to run.
    return std::string("start \"\" \"C:\\ORVA PROJECT\\zint-2.15.0\\zint.exe\" -b 20 -o "
                       "\"C:\\ORVA PROJECT\\barcodes\\") +
           barcode + ".png\" -d \"" + barcode + "\"";
}

std::string windowsEmailCommand()
{
    // Reads three things from standard input, in UTF-8: the address, the key
    // and the JSON request, and sends the request with a 20 s time limit.
    return "powershell -NoProfile -NonInteractive -Command \""
           "[Console]::InputEncoding = [Text.Encoding]::UTF8;"
           "$uri = [Console]::In.ReadLine(); $key = [Console]::In.ReadLine(); $body = [Console]::In.ReadToEnd();"
           "Invoke-RestMethod -Uri $uri -Method Post -TimeoutSec 20 -Headers @{ 'api-key' = $key }"
           " -ContentType 'application/json; charset=utf-8' -Body ([Text.Encoding]::UTF8.GetBytes($body))\"";
}

std::string windowsEmailInput(const MailSettings& mail, const char* productName, int stock)
{
    // The address and the key each fill exactly one line, matching PowerShell's two ReadLine
    // calls. The JSON is everything after them and is read with ReadToEnd.
    return oneLine("https://" + mail.host + EMAIL_PATH) + "\n" + oneLine(mail.apiKey) + "\n" +
           lowStockEmailJson(mail, productName, stock);
}

std::string windowsPrintCommand(const char* fileName) { return std::string("notepad /p ") + fileName; }

bool safeForCommandProcessor(const char* text)
{
    // Control bytes below 0x20 and each listed sign make the text unsafe: "AB&C" is refused, while
    // "AB C" is accepted.
    for (const char* p = text; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c < 0x20 || c == '"' || c == '%' || c == '^' || c == '&' || c == '|' || c == '<' || c == '>' ||
            c == '!' || c == '\\')
            return false;
    }
    return true;
}
