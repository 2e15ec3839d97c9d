#include "CharsetConversion.h"

#include <windows.h>

#include <mlang.h>

#include <functional>
#include <memory>

// MinGW-w64's uuid library lacks this interface's identifier.
extern "C" const IID IID_IMultiLanguage2 = {0xdccfc164, 0x2b38, 0x11d2, {0xb7, 0xec, 0x00, 0xc0, 0x4f, 0x8f, 0x5d, 0x9a}};

// Windows' own converters: each encoding's code page, decoded by MultiByteToWideChar; a charset
// no browser knows is named by MLang, as the browser engine of Windows names it.
namespace {

constexpr int longestCharacter = 4;  // bytes, in every code page

// What a byte that does not decode becomes, in UTF-8.
using Undecoded = std::function<std::string(unsigned char)>;

// The code page of each encoding; 0 where Windows has none, or where it is decoded without one.
// Where Windows' code page is not quite the browsers' encoding, the nearest: 950 lacks the Hong
// Kong characters of Big5-HKSCS, 20932 the JIS X 0212 ones of EUC-JP; 21866 and 10007 are older
// editions of KOI8-U and x-mac-cyrillic. Windows has no ISO-8859-10, -14 or -16.
UINT codePageOf(Encoding encoding)
{
    switch (encoding) {
    case Encoding::Ibm866: return 866;
    case Encoding::Iso8859_2: return 28592;
    case Encoding::Iso8859_3: return 28593;
    case Encoding::Iso8859_4: return 28594;
    case Encoding::Iso8859_5: return 28595;
    case Encoding::Iso8859_6: return 28596;
    case Encoding::Iso8859_7: return 28597;
    case Encoding::Iso8859_8: return 28598;
    case Encoding::Iso8859_8I: return 38598;
    case Encoding::Iso8859_13: return 28603;
    case Encoding::Iso8859_15: return 28605;
    case Encoding::Koi8R: return 20866;
    case Encoding::Koi8U: return 21866;
    case Encoding::Macintosh: return 10000;
    case Encoding::Windows874: return 874;
    case Encoding::Windows1250: return 1250;
    case Encoding::Windows1251: return 1251;
    case Encoding::Windows1252: return 1252;
    case Encoding::Windows1253: return 1253;
    case Encoding::Windows1254: return 1254;
    case Encoding::Windows1255: return 1255;
    case Encoding::Windows1256: return 1256;
    case Encoding::Windows1257: return 1257;
    case Encoding::Windows1258: return 1258;
    case Encoding::XMacCyrillic: return 10007;
    case Encoding::Gb18030: return 54936;
    case Encoding::Big5: return 950;
    case Encoding::EucJp: return 20932;
    case Encoding::Iso2022Jp: return 50220;
    case Encoding::ShiftJis: return 932;
    case Encoding::EucKr: return 949;
    case Encoding::Iso8859_10:
    case Encoding::Iso8859_14:
    case Encoding::Iso8859_16:
    case Encoding::Utf16Be:  // MultiByteToWideChar takes neither UTF-16 code page
    case Encoding::Utf16Le:
    case Encoding::Utf8:
    case Encoding::Replacement:
    case Encoding::XUserDefined: break;
    }
    return 0;
}

// GBK, the two-byte part of GB18030: where Windows lacks 54936 (Wine 8 does), every GBK text
// still decodes as browsers decode it.
constexpr UINT gbkCodePage = 936;

UINT usableCodePageOf(Encoding encoding)
{
    const UINT codePage = codePageOf(encoding);
    if (encoding == Encoding::Gb18030 && !IsValidCodePage(codePage))
        return gbkCodePage;
    return codePage;
}

struct ComRelease {
    void operator()(IUnknown* object) const { object->Release(); }
};

struct StringFree {
    void operator()(wchar_t* text) const { SysFreeString(text); }
};

// COM for the duration of a look-up, on whichever thread asks; a thread that already has its
// apartment keeps it.
class ComScope {
public:
    ComScope() : entered_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {}
    ~ComScope()
    {
        if (entered_)
            CoUninitialize();
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

private:
    bool entered_;
};

std::wstring widened(const std::string& ascii)
{
    return std::wstring(ascii.begin(), ascii.end());
}

// 0 if Windows knows no such charset.
UINT codePageNamed(const std::string& charset)
{
    const ComScope com;
    IMultiLanguage2* languages = nullptr;
    if (FAILED(CoCreateInstance(CLSID_CMultiLanguage, nullptr, CLSCTX_INPROC_SERVER, IID_IMultiLanguage2,
                                reinterpret_cast<void**>(&languages))))
        return 0;
    const std::unique_ptr<IUnknown, ComRelease> owned(languages);
    const std::unique_ptr<wchar_t, StringFree> name(SysAllocString(widened(charset).c_str()));
    MIMECSETINFO info{};
    if (!name || FAILED(languages->GetCharsetInfo(name.get(), &info)))
        return 0;
    return info.uiInternetEncoding;
}

// UTF-16 of `length` bytes at `bytes`; empty if they do not all decode.
std::wstring decoded(UINT codePage, DWORD flags, const char* bytes, int length)
{
    const int units = MultiByteToWideChar(codePage, flags, bytes, length, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    if (units > 0)
        MultiByteToWideChar(codePage, flags, bytes, length, wide.data(), units);
    return wide;
}

// Lone surrogates become U+FFFD.
std::string utf8Of(const std::wstring& wide)
{
    const int length = static_cast<int>(wide.size());
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(bytes), '\0');
    if (bytes > 0)
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, out.data(), bytes, nullptr, nullptr);
    return out;
}

// Character by character, the shortest run of bytes that decodes at each place; a byte that
// starts none is undecoded.
std::string decodedPiecewise(UINT codePage, const std::string& body, const Undecoded& undecoded)
{
    std::string out;
    std::size_t at = 0;
    while (at < body.size()) {
        std::wstring character;
        int length = 1;
        for (; length <= longestCharacter && at + length <= body.size(); ++length) {
            character = decoded(codePage, MB_ERR_INVALID_CHARS, body.data() + at, length);
            if (!character.empty())
                break;
        }
        if (character.empty()) {
            out += undecoded(static_cast<unsigned char>(body[at]));
            ++at;
        } else {
            out += utf8Of(character);
            at += static_cast<std::size_t>(length);
        }
    }
    return out;
}

std::optional<std::string> convertedBy(UINT codePage, const std::string& body, const Undecoded& undecoded)
{
    if (codePage == 0 || !IsValidCodePage(codePage))
        return std::nullopt;
    if (body.empty())
        return std::string();
    const int length = static_cast<int>(body.size());
    const std::wstring whole = decoded(codePage, MB_ERR_INVALID_CHARS, body.data(), length);
    if (!whole.empty())
        return utf8Of(whole);
    // Stateful code pages (ISO-2022, UTF-7) cannot report bad bytes; Windows replaces them itself.
    if (GetLastError() == ERROR_INVALID_FLAGS)
        return utf8Of(decoded(codePage, 0, body.data(), length));
    return decodedPiecewise(codePage, body, undecoded);
}

// UTF-16 in the byte order given, an odd last byte undecoded.
std::string utf16ToUtf8(const std::string& body, bool bigEndian)
{
    std::wstring wide(body.size() / 2, L'\0');
    for (std::size_t i = 0; i < wide.size(); ++i) {
        const auto first = static_cast<unsigned char>(body[2 * i]);
        const auto second = static_cast<unsigned char>(body[2 * i + 1]);
        wide[i] = static_cast<wchar_t>(bigEndian ? first << 8 | second : second << 8 | first);
    }
    std::string out = utf8Of(wide);
    if (body.size() % 2 != 0)
        out += replacementCharacter;
    return out;
}

}  // namespace

std::optional<std::string> convertedToUtf8(const std::string& body, Encoding encoding)
{
    if (encoding == Encoding::Utf16Be || encoding == Encoding::Utf16Le)
        return utf16ToUtf8(body, encoding == Encoding::Utf16Be);
    return convertedBy(usableCodePageOf(encoding), body, [encoding](unsigned char byte) { return undecodedByte(encoding, byte); });
}

std::optional<std::string> convertedToUtf8(const std::string& body, const std::string& charset)
{
    return convertedBy(codePageNamed(charset), body, [](unsigned char) { return replacementCharacter; });
}
