// A small strict JSON reader, enough to check the e-mail request body.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct JsonValue {
    enum class Kind { Null, Bool, Number, String, Array, Object };
    Kind kind = Kind::Null;
    bool boolean = false;
    double number = 0;
    std::string text;
    std::vector<JsonValue> items;
    std::map<std::string, JsonValue> members;

    // The member `key` of an object; a null value when there is none.
    const JsonValue& operator[](const std::string& key) const;
    const JsonValue& operator[](size_t index) const;
};

// The value of the whole text, or nothing when it is not valid JSON (trailing
// characters, duplicate keys and bad escapes included).
std::optional<JsonValue> parseJson(const std::string& text);

// The keys and values of a curl configuration read from standard input, in
// order ("key = \"value\"" lines, with \" and \\ unescaped).
std::vector<std::pair<std::string, std::string>> parseCurlConfig(const std::string& text, bool& ok);
