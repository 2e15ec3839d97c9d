#pragma once

#include "Record.h"

#include <cstddef>
#include <limits>
#include <string>
#include <vector>

// Cutting values out of service replies and out of the pasted cookie by fixed markers.
// Texts are UTF-8; because the markers are whole characters, searching the bytes finds exactly
// the occurrences a character-by-character search would.

// The piece after the first occurrence of `first`, ending at the next occurrence of `first` (or
// the end), cut before the first `second` within that piece. Throws ServiceError if `first` is absent.
std::string extractBetween(const std::string& text, const std::string& first, const std::string& second);

// The same cut of a service reply (JSON, or JSONP around it), where an occurrence of a marker
// inside a string literal (a name holding "[", say) is no occurrence.
std::string extractReplyBetween(const std::string& text, const std::string& first, const std::string& second);

inline constexpr std::size_t unboundedRecords = std::numeric_limits<std::size_t>::max();
// A record of the service holds a few dozen values; this many on average leaves ample room and
// still keeps the tree of a reply at the body cap to some tens of megabytes.
inline constexpr std::size_t valuesPerRecord = 200;

// "[" + cut + "]" parsed as one JSON array; its elements in order. A \u escape of a lone UTF-16
// surrogate reads as U+FFFD. Throws ServiceError if it does not parse, or, before building them,
// if it holds more than `maxRecords` elements or more than `maxRecords` * `valuesPerRecord`
// values at every depth (the array itself not counted).
std::vector<Record> parseRecordArray(const std::string& cut, std::size_t maxRecords = unboundedRecords);

std::string cookieUserId(const std::string& cookie);
std::string cookieCsrf(const std::string& cookie);

// What a request may carry in a header value, the cookie above all: UTF-8 text without a control
// character, neither C0 and DEL nor C1 (U+0080 to U+009F). A line break or NUL would let outside
// text add headers of its own. The transport sends nothing else, and a cookie read out of a
// browser is held to the same rule.
bool isSendableHeaderText(const std::string& text);
