#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace standin {

// Reading the text of a request: its numbers, its cookies, its host.

// The whole text as a decimal integer; nothing when it is not one.
std::optional<std::int64_t> integerOf(const std::string& text);
// Without spaces at either end.
std::string trimmed(const std::string& text);
// The cookie header's values by name; the first of a name that appears twice.
std::map<std::string, std::string> cookieValues(const std::string& cookie);
// The value under `key`, empty if none.
std::string valueOr(const std::map<std::string, std::string>& values, const std::string& key);
// A JSONP callback name a page may ask for: letters, digits, "_", "$" and ".".
bool validCallback(const std::string& name);
bool sameHeaderName(const std::string& a, const std::string& b);
// The host name of a Host header, in lower case and without its port.
std::string hostName(const std::string& hostHeader);

}  // namespace standin
