#pragma once

#include <cstddef>
#include <string>

// The charset named by a Content-Type value ("text/html; charset=GBK" gives "GBK"); empty if none.
std::string charsetOf(const std::string& contentType);

// The body decoded into UTF-8 by the encoding its charset label names, as browsers resolve labels
// and decode (Encoding.h): "gb2312" decodes GBK text, "iso-8859-1" as windows-1252. A label no
// browser knows goes to the system's converters by that name; no charset, or one the system does
// not know either, means UTF-8. Bytes that do not decode become U+FFFD.
std::string decodeToUtf8(const std::string& body, const std::string& charset);

// Length of the well-formed UTF-8 sequence at byte `i` of `s` (no overlong forms, no surrogates,
// nothing above U+10FFFF), or 0 if the bytes there are not one.
std::size_t utf8SequenceLength(const std::string& s, std::size_t i);
