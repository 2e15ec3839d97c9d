/*
 * Turns a reply body into UTF-8: charsetOf takes the label out of a Content-Type, and decodeToUtf8
 * chooses a decoder by it. A label known to encodingOfLabel goes through decoded; another is
 * handed to convertedToUtf8 by name. With no usable label, or when a conversion yields nothing,
 * the body is read as UTF-8 and its malformed bytes are replaced, so a wrong label costs some
 * characters and not the whole reply.
 */
#include "TextDecoding.h"

#include "CharsetConversion.h"
#include "Encoding.h"

#include <algorithm>
#include <optional>

namespace {

// ASCII only: the application sets the locale, and names of charsets and parameters are ASCII.
std::string lowered(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return text;
}

std::string trimmed(const std::string& text)
{
    const char* const blanks = " \t";
    const auto begin = text.find_first_not_of(blanks);
    if (begin == std::string::npos)
        return {};
    return text.substr(begin, text.find_last_not_of(blanks) - begin + 1);
}

std::string unquoted(const std::string& value)
{
    // The size check keeps a lone quote, which is both front and back, from being cut as a pair.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        return value.substr(1, value.size() - 2);
    return value;
}

std::string repairedUtf8(const std::string& body)
{
    std::string out;
    out.reserve(body.size());
    std::size_t i = 0;
    while (i < body.size()) {
        const std::size_t length = utf8SequenceLength(body, i);
        if (length == 0) {
            out += replacementCharacter;
            // Skips one byte only, so a valid character right after a bad byte survives: FF 41
            // gives the replacement character, then "A".
            ++i;
        } else {
            out.append(body, i, length);
            i += length;
        }
    }
    return out;
}

// x-user-defined: ASCII as it is, every other byte a private-use character of its own
// (U+F780 to U+F7FF), as browsers decode it.
std::string userDefined(const std::string& body)
{
    std::string out;
    out.reserve(body.size());
    for (const unsigned char byte : body) {
        if (byte < 0x80) {
            out += static_cast<char>(byte);
        } else {
            // Byte 0x80 gives U+F780, written as EF 9E 80; the whole range needs three bytes.
            const unsigned codePoint = 0xF700u + byte;
            out += static_cast<char>(0xE0 | codePoint >> 12);
            out += static_cast<char>(0x80 | (codePoint >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (codePoint & 0x3F));
        }
    }
    return out;
}

std::string decoded(const std::string& body, Encoding encoding)
{
    switch (encoding) {
    case Encoding::Utf8: return repairedUtf8(body);
    // A non-empty body of any length becomes a single replacement character.
    case Encoding::Replacement: return body.empty() ? std::string() : replacementCharacter;
    case Encoding::XUserDefined: return userDefined(body);
    default: break;
    }
    if (auto converted = convertedToUtf8(body, encoding))
        return *std::move(converted);
    return repairedUtf8(body);
}

}  // namespace

std::string charsetOf(const std::string& contentType)
{
    // The media type, then parameters separated by ";", each a name, "=" and a value that may be quoted.
    std::size_t start = contentType.find(';');
    while (start != std::string::npos) {
        const auto end = contentType.find(';', start + 1);
        // For the last parameter `end` is npos, which as a count means the rest of the string.
        const std::string parameter = contentType.substr(start + 1, end == std::string::npos ? end : end - start - 1);
        const auto equals = parameter.find('=');
        // The first charset parameter wins, and its name matches in any case; the value keeps its
        // case.
        if (equals != std::string::npos && lowered(trimmed(parameter.substr(0, equals))) == "charset")
            return unquoted(trimmed(parameter.substr(equals + 1)));
        start = end;
    }
    return {};
}

std::string decodeToUtf8(const std::string& body, const std::string& charset)
{
    if (const std::optional<Encoding> encoding = encodingOfLabel(charset))
        return decoded(body, *encoding);
    if (charset.empty())
        return repairedUtf8(body);
    if (auto converted = convertedToUtf8(body, charset))
        return *std::move(converted);
    return repairedUtf8(body);
}

// Returns the length of the well-formed character starting at `i`, or 0 if there is none; `i` must
// be below s.size().
std::size_t utf8SequenceLength(const std::string& s, std::size_t i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b0 = byte(i);
    if (b0 < 0x80)
        return 1;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // bounds of the second byte
    // C0 and C1 are left out because they could only start overlong forms of ASCII.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        // The narrower bounds refuse overlong forms, such as E0 80 80, and below, with F4,
        // anything past U+10FFFF.
        if (b0 == 0xE0) low = 0xA0;
        if (b0 == 0xED) high = 0x9F;  // no surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        if (b0 == 0xF0) low = 0x90;
        if (b0 == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // The length test comes first so that a character cut off at the end is refused before its
    // missing bytes are read.
    if (i + length > s.size() || byte(i + 1) < low || byte(i + 1) > high)
        return 0;
    for (std::size_t k = 2; k < length; ++k)
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF)
            return 0;
    return length;
}

