#pragma once

#include "ServiceError.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

// A property every input must keep. A broken one aborts, which libFuzzer reports as a finding.
inline void require(bool holds, const char* property)
{
    if (holds)
        return;
    std::fprintf(stderr, "property broken: %s\n", property);
    std::abort();
}

inline bool startsAt(const std::string& text, std::size_t pos, const std::string& marker)
{
    return pos <= text.size() && text.compare(pos, marker.size(), marker) == 0;
}

// Well-formed UTF-8: shortest forms only, no surrogates, nothing above U+10FFFF.
inline bool isUtf8(const std::string& text)
{
    static const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > text.size())
            return false;
        char32_t point = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            point = (point << 6) | (next & 0x3F);
        }
        if (point < smallest[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

// Runs `cut`, which cuts `text` between `first` and `second`, and checks what it gives: it throws
// ServiceError exactly when `first` is absent; otherwise its result stands in `text` right after
// the first `first` and ends where the first `second` lying wholly in the piece begins, or else
// where the piece ends: at the next `first` or at the end of `text`.
template <typename Cut>
std::optional<std::string> checkedCut(const std::string& text, const std::string& first, const std::string& second,
                                      Cut cut)
{
    const auto at = text.find(first);
    std::string result;
    try {
        result = cut();
    } catch (const ServiceError&) {
        require(at == std::string::npos, "the cut throws only when the first marker is absent");
        return std::nullopt;
    }
    require(at != std::string::npos, "the cut throws when the first marker is absent");

    const auto begin = at + first.size();
    const auto end = begin + result.size();
    require(startsAt(text, begin, result), "the result follows the first occurrence of the first marker");
    const auto pieceEnd = std::min(text.find(first, begin), text.size());
    const auto secondAt = text.find(second, begin);
    const bool secondInPiece = secondAt != std::string::npos && secondAt + second.size() <= pieceEnd;
    require(end == (secondInPiece ? secondAt : pieceEnd),
            "the result ends at the first second marker lying wholly in the piece, else with the piece");
    return result;
}
