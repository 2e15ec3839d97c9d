#pragma once

#include <string>

// The charset named by a Content-Type value ("text/html; charset=GBK" gives "GBK"); empty if none.
std::string charsetOf(const std::string& contentType);

// The body decoded by its charset into UTF-8. No charset, or one that is not known, means UTF-8.
// Bytes that do not decode become U+FFFD.
std::string decodeToUtf8(const std::string& body, const std::string& charset);
