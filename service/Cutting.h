#pragma once

#include "Record.h"

#include <cstddef>
#include <string>
#include <vector>

// Cutting values out of service replies and out of the pasted cookie by fixed markers.
// Texts are UTF-8; because the markers are whole characters, searching the bytes finds exactly
// the occurrences a character-by-character search would.

// The piece after the first occurrence of `first`, ending at the next occurrence of `first` (or
// the end), cut before the first `second` within that piece. Throws ServiceError if `first` is absent.
std::string extractBetween(const std::string& text, const std::string& first, const std::string& second);

// "[" + cut + "]" parsed as one JSON array; its elements in order. Throws ServiceError otherwise.
std::vector<Record> parseRecordArray(const std::string& cut);
// The same, and throws ServiceError if the array holds more than `maxRecords` elements.
std::vector<Record> parseRecordArray(const std::string& cut, std::size_t maxRecords);

std::string cookieUserId(const std::string& cookie);
std::string cookieCsrf(const std::string& cookie);
