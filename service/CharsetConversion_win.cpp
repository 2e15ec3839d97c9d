#include "CharsetConversion.h"

#include <windows.h>

#include <mlang.h>

#include <memory>

// MinGW-w64's uuid library lacks this interface's identifier.
extern "C" const IID IID_IMultiLanguage2 = {0xdccfc164, 0x2b38, 0x11d2, {0xb7, 0xec, 0x00, 0xc0, 0x4f, 0x8f, 0x5d, 0x9a}};

// Windows' own converters: MLang names the code page of a charset, as the browser engine does,
// and MultiByteToWideChar decodes it.
namespace {

constexpr int longestCharacter = 4;  // bytes, in every code page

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
UINT codePageOf(const std::string& charset)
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
// starts none becomes one replacement character.
std::string decodedPiecewise(UINT codePage, const std::string& body)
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
            out += replacementCharacter;
            ++at;
        } else {
            out += utf8Of(character);
            at += static_cast<std::size_t>(length);
        }
    }
    return out;
}

}  // namespace

std::optional<std::string> convertedToUtf8(const std::string& body, const std::string& charset)
{
    const UINT codePage = codePageOf(charset);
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
    return decodedPiecewise(codePage, body);
}
