#pragma once

#include "Encoding.h"

#include <optional>
#include <string>

// U+FFFD in UTF-8: what each byte that does not decode becomes.
inline const std::string replacementCharacter = "\xEF\xBF\xBD";

// The body converted from `encoding` into UTF-8 by the system's own converters (iconv; Windows'
// code pages), each byte they leave undefined becoming what a browser makes of it
// (undecodedByte); nothing if the system has no converter for it.
std::optional<std::string> convertedToUtf8(const std::string& body, Encoding encoding);

// The same for a charset that no browser knows, named as the system names it; bytes that do not
// decode become U+FFFD.
std::optional<std::string> convertedToUtf8(const std::string& body, const std::string& charset);
