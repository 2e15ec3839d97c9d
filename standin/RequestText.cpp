/*
 * Small parsers for the text of a request: numbers, cookies, callback names and hosts. They keep
 * no state and report bad input through their result, as an empty optional, an empty string or
 * false.
 */
#include "RequestText.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace standin {

std::optional<std::int64_t> integerOf(const std::string& text)
{
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // The whole text must be a number: "-5" passes, while "12a", "+5", " 5" and values beyond 64
    // bits give nothing.
    if (text.empty() || error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

std::string trimmed(const std::string& text)
{
    const auto begin = text.find_first_not_of(' ');
    return begin == std::string::npos ? std::string() : text.substr(begin, text.find_last_not_of(' ') - begin + 1);
}

std::map<std::string, std::string> cookieValues(const std::string& cookie)
{
    std::map<std::string, std::string> values;
    std::size_t start = 0;
    while (start <= cookie.size()) {
        const auto end = std::min(cookie.find(';', start), cookie.size());
        const std::string pair = trimmed(cookie.substr(start, end - start));
        const auto equals = pair.find('=');
        // Split at the first equals sign: "a=1; b=2=3" gives a as "1" and b as "2=3". Of a
        // repeated name the first value stays, because emplace() does not overwrite; a part
        // without an equals sign is skipped.
        if (equals != std::string::npos)
            values.emplace(pair.substr(0, equals), pair.substr(equals + 1));
        start = end + 1;
    }
    return values;
}

std::string valueOr(const std::map<std::string, std::string>& values, const std::string& key)
{
    const auto it = values.find(key);
    // A missing key and an empty value look the same to the caller.
    return it == values.end() ? std::string() : it->second;
}

bool validCallback(const std::string& name)
{
    // The unsigned char matters, since isalnum() is undefined for negative values.
    return !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '_' || c == '$' || c == '.';
    });
}

bool sameHeaderName(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

std::string hostName(const std::string& hostHeader)
{
    // "API.tavo.com:8443" becomes "api.tavo.com"; without a colon the whole text is kept.
    std::string name = hostHeader.substr(0, hostHeader.rfind(':'));
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    return name;
}

}  // namespace standin
