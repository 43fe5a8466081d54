/*
 * Parses JSON text into JsonValue trees and reads curl configuration lines into key/value pairs.
 * parseJson builds a Reader over the text, which walks it with a single cursor. value() skips
 * whitespace, looks at the next character and hands off to object(), array(), string() or
 * number(); those call value() again for nested items, and any false return travels up the whole
 * chain. parseJson then accepts nothing but whitespace after the value, and both operator[]
 * lookups answer a missing key or index with the shared NULL_VALUE.
 */
#include "json_value.h"

#include <cstdlib>
#include <sstream>

namespace {

// Both operator[] return this for anything absent. Its own members and items are empty, so a chain
// such as v["a"]["b"][0] on a missing "a" keeps returning this same null value.
const JsonValue NULL_VALUE{};

class Reader {
public:
    // s_ is a reference, so the text must outlive the Reader; parseJson keeps it alive for the
    // whole parse.
    explicit Reader(const std::string& text) : s_(text) {}

    // Expects out to be default-constructed: "false" and "null" rely on boolean staying false and
    // kind staying Null, and string() and the containers append to what is already there. The
    // literal words are tried before number(), so anything else reaches number() and fails unless
    // it starts with a number character.
    bool value(JsonValue& out)
    {
        space();
        if (at_ >= s_.size())
            return false;
        char c = s_[at_];
        if (c == '{')
            return object(out);
        if (c == '[')
            return array(out);
        if (c == '"') {
            out.kind = JsonValue::Kind::String;
            return string(out.text);
        }
        if (word("true")) {
            out.kind = JsonValue::Kind::Bool;
            out.boolean = true;
            return true;
        }
        if (word("false")) {
            out.kind = JsonValue::Kind::Bool;
            return true;
        }
        if (word("null"))
            return true;
        return number(out);
    }

    bool atEnd()
    {
        space();
        return at_ == s_.size();
    }

private:
    void space()
    {
        // Only the four JSON whitespace characters are skipped.
        while (at_ < s_.size() && (s_[at_] == ' ' || s_[at_] == '\t' || s_[at_] == '\n' || s_[at_] == '\r'))
            ++at_;
    }

    // compare with a count past the end compares only the shorter remainder, so a cut-off word
    // such as "tru" at the end of the text does not match.
    bool word(const char* w)
    {
        std::string text(w);
        if (s_.compare(at_, text.size(), text) != 0)
            return false;
        at_ += text.size();
        return true;
    }

    // Takes the longest run of characters from the set, then requires strtod to use all of it.
    // "1.5e3" gives 1500, while "1-2" is taken whole, strtod stops at the "-", and the value is
    // refused. A character outside the set, such as "]" where a value was expected, leaves the run
    // empty and fails at once.
    bool number(JsonValue& out)
    {
        size_t start = at_;
        while (at_ < s_.size() && std::string("+-0123456789.eE").find(s_[at_]) != std::string::npos)
            ++at_;
        if (start == at_)
            return false;
        std::string text = s_.substr(start, at_ - start);
        char* end = nullptr;
        out.kind = JsonValue::Kind::Number;
        out.number = std::strtod(text.c_str(), &end);
        return end && *end == '\0';
    }

    // Encodes a code point below 0x10000 as one to three UTF-8 bytes. For example, 0xE9 gives 0xC3
    // (0xC0 | 0xE9 >> 6) and then 0xA9 (0x80 | 0xE9 & 0x3F).
    static void appendUtf8(std::string& out, unsigned code)
    {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    // Called with at_ on the opening quote, which it skips without looking; it leaves at_ just
    // past the closing quote and appends the text to out. Running out of input before a closing
    // quote returns false.
    bool string(std::string& out)
    {
        ++at_; // opening quote
        while (at_ < s_.size()) {
            unsigned char c = static_cast<unsigned char>(s_[at_++]);
            if (c == '"')
                return true;
            if (c < 0x20)
                return false; // control characters must be escaped
            if (c != '\\') {
                out += static_cast<char>(c);
                continue;
            }
            if (at_ >= s_.size())
                return false;
            char e = s_[at_++];
            switch (e) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                if (at_ + 4 > s_.size())
                    return false;
                std::string hex = s_.substr(at_, 4);
                char* end = nullptr;
                unsigned code = static_cast<unsigned>(std::strtoul(hex.c_str(), &end, 16));
                if (!end || *end != '\0')
                    return false;
                at_ += 4;
                appendUtf8(out, code);
                break;
            }
            default: return false;
            }
        }
        return false;
    }

    // An immediate "]" after "[" makes the empty array; otherwise items are read one at a time,
    // each followed by "," or "]". A trailing comma, as in "[1,]", fails because value() then
    // meets "]", which is no value.
    bool array(JsonValue& out)
    {
        out.kind = JsonValue::Kind::Array;
        ++at_;
        space();
        if (at_ < s_.size() && s_[at_] == ']') {
            ++at_;
            return true;
        }
        for (;;) {
            JsonValue item;
            if (!value(item))
                return false;
            out.items.push_back(item);
            space();
            if (at_ >= s_.size())
                return false;
            char c = s_[at_++];
            if (c == ']')
                return true;
            if (c != ',')
                return false;
        }
    }

    // Keys must be strings. A key seen twice in one object fails the whole parse, so {"a":1,"a":2}
    // is refused rather than keeping either value.
    bool object(JsonValue& out)
    {
        out.kind = JsonValue::Kind::Object;
        ++at_;
        space();
        if (at_ < s_.size() && s_[at_] == '}') {
            ++at_;
            return true;
        }
        for (;;) {
            space();
            std::string key;
            // The quote test must come first because string() steps over the first character
            // unchecked.
            if (at_ >= s_.size() || s_[at_] != '"' || !string(key))
                return false;
            space();
            if (at_ >= s_.size() || s_[at_++] != ':')
                return false;
            JsonValue member;
            if (!value(member) || out.members.count(key))
                return false;
            out.members.emplace(key, member);
            space();
            if (at_ >= s_.size())
                return false;
            char c = s_[at_++];
            if (c == '}')
                return true;
            if (c != ',')
                return false;
        }
    }

    const std::string& s_;
    size_t at_ = 0;
};

} // namespace

const JsonValue& JsonValue::operator[](const std::string& key) const
{
    auto found = members.find(key);
    return found == members.end() ? NULL_VALUE : found->second;
}

const JsonValue& JsonValue::operator[](size_t index) const
{
    return index < items.size() ? items[index] : NULL_VALUE;
}

// The text must be exactly one value with only whitespace around it; "{} x" or an empty text gives
// nothing.
std::optional<JsonValue> parseJson(const std::string& text)
{
    Reader reader(text);
    JsonValue value;
    if (!reader.value(value) || !reader.atEnd())
        return std::nullopt;
    return value;
}

// Each non-empty line must read key = "value". ok starts true, and any line that breaks the form
// clears it and is skipped. A line with a bad escape or a bare quote inside is still returned,
// with its characters as read, so callers must check ok before using the list.
std::vector<std::pair<std::string, std::string>> parseCurlConfig(const std::string& text, bool& ok)
{
    ok = true;
    std::vector<std::pair<std::string, std::string>> entries;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty())
            continue;
        size_t eq = line.find(" = \"");
        // The eq + 5 check keeps the closing quote apart from the opening one. For a = "" eq is 1
        // and the size is 6, giving an empty value, while a = " (size 5) is refused.
        if (eq == std::string::npos || line.back() != '"' || line.size() < eq + 5) {
            ok = false;
            continue;
        }
        std::string key = line.substr(0, eq);
        // Starts after the four characters of the separator and drops the closing quote, hence the
        // length size - eq - 5.
        std::string quoted = line.substr(eq + 4, line.size() - eq - 5);
        std::string value;
        for (size_t i = 0; i < quoted.size(); ++i) {
            char c = quoted[i];
            if (c == '\\' && i + 1 < quoted.size()) {
                char next = quoted[++i];
                if (next != '\\' && next != '"')
                    ok = false; // only these two are escaped
                value += next;
            } else if (c == '"') {
                ok = false; // an unescaped quote would end the value early
                value += c;
            } else {
                value += c;
            }
        }
        entries.emplace_back(key, value);
    }
    return entries;
}
