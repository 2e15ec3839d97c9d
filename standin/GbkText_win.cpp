/*
 * Converts by way of UTF-16, the form Windows' code page functions work from, replacing surrogate
 * pairs in between.
 */
#include "GbkText.h"

#include <windows.h>

#include <stdexcept>

namespace {

constexpr UINT gbkCodePage = 936;

std::wstring utf16Of(const std::string& utf8)
{
    const int length = static_cast<int>(utf8.size());
    // The first call only measures. As the length is passed explicitly, no terminator is counted
    // or written.
    const int units = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    if (units > 0)
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, wide.data(), units);
    return wide;
}

// A character beyond the BMP (every emoji), which GBK lacks, as one "?": WideCharToMultiByte
// would write one for each of its two UTF-16 units.
std::wstring oneMarkPerMissingCharacter(std::wstring wide)
{
    // The string shrinks by one at each replacement, so its size is read anew each round: D83D
    // DE00 0041 becomes "?A".
    for (std::size_t at = 0; at + 1 < wide.size(); ++at) {
        if (IS_HIGH_SURROGATE(wide[at]) && IS_LOW_SURROGATE(wide[at + 1]))
            wide.replace(at, 2, 1, L'?');
    }
    return wide;
}

}  // namespace

std::string toGbk(const std::string& utf8)
{
    // A measured size of 0 means failure below, so empty text must leave before that.
    if (utf8.empty())
        return {};
    const std::wstring wide = oneMarkPerMissingCharacter(utf16Of(utf8));
    const int length = static_cast<int>(wide.size());
    const int bytes = WideCharToMultiByte(gbkCodePage, 0, wide.data(), length, nullptr, 0, "?", nullptr);
    if (bytes <= 0)
        throw std::runtime_error("text does not convert to GBK");
    std::string out(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(gbkCodePage, 0, wide.data(), length, out.data(), bytes, "?", nullptr);
    return out;
}
