#pragma once

#include <optional>
#include <string>

// U+FFFD in UTF-8: what each byte that does not decode becomes.
inline const std::string replacementCharacter = "\xEF\xBF\xBD";

// The body converted from the named charset into UTF-8 by the system's own converters (iconv;
// Windows' code pages), bytes that do not decode becoming U+FFFD; nothing if the system does not
// know the charset.
std::optional<std::string> convertedToUtf8(const std::string& body, const std::string& charset);
