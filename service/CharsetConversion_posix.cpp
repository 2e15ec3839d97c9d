#include "CharsetConversion.h"

#include <iconv.h>

#include <cerrno>
#include <functional>
#include <memory>

namespace {

struct IconvClose {
    void operator()(void* cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};
using IconvHandle = std::unique_ptr<void, IconvClose>;

// What a byte that does not decode becomes, in UTF-8.
using Undecoded = std::function<std::string(unsigned char)>;

// glibc's name of each encoding's converter; null for those decoded without one.
const char* iconvName(Encoding encoding)
{
    switch (encoding) {
    case Encoding::Ibm866: return "IBM866";
    case Encoding::Iso8859_2: return "ISO-8859-2";
    case Encoding::Iso8859_3: return "ISO-8859-3";
    case Encoding::Iso8859_4: return "ISO-8859-4";
    case Encoding::Iso8859_5: return "ISO-8859-5";
    case Encoding::Iso8859_6: return "ISO-8859-6";
    case Encoding::Iso8859_7: return "ISO-8859-7";
    case Encoding::Iso8859_8:
    case Encoding::Iso8859_8I: return "ISO-8859-8";  // the same bytes; only the direction of display differs
    case Encoding::Iso8859_10: return "ISO-8859-10";
    case Encoding::Iso8859_13: return "ISO-8859-13";
    case Encoding::Iso8859_14: return "ISO-8859-14";
    case Encoding::Iso8859_15: return "ISO-8859-15";
    case Encoding::Iso8859_16: return "ISO-8859-16";
    case Encoding::Koi8R: return "KOI8-R";
    case Encoding::Koi8U: return "KOI8-RU";  // browsers' KOI8-U has KOI8-RU's Belarusian letters
    case Encoding::Macintosh: return "MACINTOSH";
    case Encoding::Windows874: return "CP874";
    case Encoding::Windows1250: return "CP1250";
    case Encoding::Windows1251: return "CP1251";
    case Encoding::Windows1252: return "CP1252";
    case Encoding::Windows1253: return "CP1253";
    case Encoding::Windows1254: return "CP1254";
    case Encoding::Windows1255: return "CP1255";
    case Encoding::Windows1256: return "CP1256";
    case Encoding::Windows1257: return "CP1257";
    case Encoding::Windows1258: return "CP1258";
    case Encoding::XMacCyrillic: return "MAC-CYRILLIC";
    case Encoding::Gb18030: return "GB18030";
    case Encoding::Big5: return "BIG5-HKSCS";
    case Encoding::EucJp: return "EUC-JP";
    case Encoding::Iso2022Jp: return "ISO-2022-JP";
    case Encoding::ShiftJis: return "CP932";
    case Encoding::EucKr: return "CP949";
    case Encoding::Utf16Be: return "UTF-16BE";
    case Encoding::Utf16Le: return "UTF-16LE";
    case Encoding::Utf8:
    case Encoding::Replacement:
    case Encoding::XUserDefined: break;
    }
    return nullptr;
}

IconvHandle openConverter(const char* charset)
{
    const iconv_t cd = iconv_open("UTF-8", charset);
    return IconvHandle(cd == reinterpret_cast<iconv_t>(-1) ? nullptr : cd);
}

std::string converted(iconv_t cd, const std::string& body, const Undecoded& undecoded)
{
    std::string out;
    std::string buffer(4096, '\0');
    char* in = const_cast<char*>(body.data());
    std::size_t inLeft = body.size();
    while (inLeft > 0) {
        char* outPtr = buffer.data();
        std::size_t outLeft = buffer.size();
        const std::size_t result = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer.data(), buffer.size() - outLeft);
        if (result != static_cast<std::size_t>(-1) || errno == E2BIG)
            continue;
        // An invalid sequence, or one cut off at the end: each bad byte on its own.
        out += undecoded(static_cast<unsigned char>(*in));
        ++in;
        --inLeft;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    return out;
}

std::optional<std::string> convertedBy(const char* charset, const std::string& body, const Undecoded& undecoded)
{
    const IconvHandle converter = charset ? openConverter(charset) : nullptr;
    if (!converter)
        return std::nullopt;
    return converted(static_cast<iconv_t>(converter.get()), body, undecoded);
}

}  // namespace

std::optional<std::string> convertedToUtf8(const std::string& body, Encoding encoding)
{
    return convertedBy(iconvName(encoding), body, [encoding](unsigned char byte) { return undecodedByte(encoding, byte); });
}

std::optional<std::string> convertedToUtf8(const std::string& body, const std::string& charset)
{
    return convertedBy(charset.c_str(), body, [](unsigned char) { return replacementCharacter; });
}
