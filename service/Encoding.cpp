/*
 * Resolves a charset label to an Encoding, and supplies UTF-8 text for a byte that a converter
 * could not decode. A label is first trimmed and lowered, then compared with a constant table of
 * lower-case names, so the table and the normalising step must agree on case. The two halves meet
 * only in the Encoding value: the lookup yields it, and the fallback uses it to pick the rule for
 * a byte. No state is kept between calls, so they may come in any order.
 */
#include "Encoding.h"

#include "CharsetConversion.h"

#include <algorithm>
#include <iterator>

namespace {

// One row of the lookup table. Many rows can share an encoding, and a name need not resemble it:
// "latin1" and "ascii" both give Windows1252, so text under those labels also gets that code
// page's treatment in undecodedByte.
struct Label {
    // Compared whole with what matchable returns, so a row with a capital letter or outer white
    // space could not be reached.
    const char* name;  // lower case
    Encoding encoding;
};

// Every label browsers know, in lower case, by the encoding it names.
constexpr Label labels[] = {
    {"unicode-1-1-utf-8", Encoding::Utf8}, {"unicode11utf8", Encoding::Utf8}, {"unicode20utf8", Encoding::Utf8},
    {"utf-8", Encoding::Utf8}, {"utf8", Encoding::Utf8}, {"x-unicode20utf8", Encoding::Utf8},

    {"866", Encoding::Ibm866}, {"cp866", Encoding::Ibm866}, {"csibm866", Encoding::Ibm866}, {"ibm866", Encoding::Ibm866},

    {"csisolatin2", Encoding::Iso8859_2}, {"iso-8859-2", Encoding::Iso8859_2}, {"iso-ir-101", Encoding::Iso8859_2},
    {"iso8859-2", Encoding::Iso8859_2}, {"iso88592", Encoding::Iso8859_2}, {"iso_8859-2", Encoding::Iso8859_2},
    {"iso_8859-2:1987", Encoding::Iso8859_2}, {"l2", Encoding::Iso8859_2}, {"latin2", Encoding::Iso8859_2},

    {"csisolatin3", Encoding::Iso8859_3}, {"iso-8859-3", Encoding::Iso8859_3}, {"iso-ir-109", Encoding::Iso8859_3},
    {"iso8859-3", Encoding::Iso8859_3}, {"iso88593", Encoding::Iso8859_3}, {"iso_8859-3", Encoding::Iso8859_3},
    {"iso_8859-3:1988", Encoding::Iso8859_3}, {"l3", Encoding::Iso8859_3}, {"latin3", Encoding::Iso8859_3},

    {"csisolatin4", Encoding::Iso8859_4}, {"iso-8859-4", Encoding::Iso8859_4}, {"iso-ir-110", Encoding::Iso8859_4},
    {"iso8859-4", Encoding::Iso8859_4}, {"iso88594", Encoding::Iso8859_4}, {"iso_8859-4", Encoding::Iso8859_4},
    {"iso_8859-4:1988", Encoding::Iso8859_4}, {"l4", Encoding::Iso8859_4}, {"latin4", Encoding::Iso8859_4},

    {"csisolatincyrillic", Encoding::Iso8859_5}, {"cyrillic", Encoding::Iso8859_5}, {"iso-8859-5", Encoding::Iso8859_5},
    {"iso-ir-144", Encoding::Iso8859_5}, {"iso8859-5", Encoding::Iso8859_5}, {"iso88595", Encoding::Iso8859_5},
    {"iso_8859-5", Encoding::Iso8859_5}, {"iso_8859-5:1988", Encoding::Iso8859_5},

    {"arabic", Encoding::Iso8859_6}, {"asmo-708", Encoding::Iso8859_6}, {"csiso88596e", Encoding::Iso8859_6},
    {"csiso88596i", Encoding::Iso8859_6}, {"csisolatinarabic", Encoding::Iso8859_6}, {"ecma-114", Encoding::Iso8859_6},
    {"iso-8859-6", Encoding::Iso8859_6}, {"iso-8859-6-e", Encoding::Iso8859_6}, {"iso-8859-6-i", Encoding::Iso8859_6},
    {"iso-ir-127", Encoding::Iso8859_6}, {"iso8859-6", Encoding::Iso8859_6}, {"iso88596", Encoding::Iso8859_6},
    {"iso_8859-6", Encoding::Iso8859_6}, {"iso_8859-6:1987", Encoding::Iso8859_6},

    {"csisolatingreek", Encoding::Iso8859_7}, {"ecma-118", Encoding::Iso8859_7}, {"elot_928", Encoding::Iso8859_7},
    {"greek", Encoding::Iso8859_7}, {"greek8", Encoding::Iso8859_7}, {"iso-8859-7", Encoding::Iso8859_7},
    {"iso-ir-126", Encoding::Iso8859_7}, {"iso8859-7", Encoding::Iso8859_7}, {"iso88597", Encoding::Iso8859_7},
    {"iso_8859-7", Encoding::Iso8859_7}, {"iso_8859-7:1987", Encoding::Iso8859_7}, {"sun_eu_greek", Encoding::Iso8859_7},

    {"csiso88598e", Encoding::Iso8859_8}, {"csisolatinhebrew", Encoding::Iso8859_8}, {"hebrew", Encoding::Iso8859_8},
    {"iso-8859-8", Encoding::Iso8859_8}, {"iso-8859-8-e", Encoding::Iso8859_8}, {"iso-ir-138", Encoding::Iso8859_8},
    {"iso8859-8", Encoding::Iso8859_8}, {"iso88598", Encoding::Iso8859_8}, {"iso_8859-8", Encoding::Iso8859_8},
    {"iso_8859-8:1988", Encoding::Iso8859_8}, {"visual", Encoding::Iso8859_8},

    {"csiso88598i", Encoding::Iso8859_8I}, {"iso-8859-8-i", Encoding::Iso8859_8I}, {"logical", Encoding::Iso8859_8I},

    {"csisolatin6", Encoding::Iso8859_10}, {"iso-8859-10", Encoding::Iso8859_10}, {"iso-ir-157", Encoding::Iso8859_10},
    {"iso8859-10", Encoding::Iso8859_10}, {"iso885910", Encoding::Iso8859_10}, {"l6", Encoding::Iso8859_10},
    {"latin6", Encoding::Iso8859_10},

    {"iso-8859-13", Encoding::Iso8859_13}, {"iso8859-13", Encoding::Iso8859_13}, {"iso885913", Encoding::Iso8859_13},

    {"iso-8859-14", Encoding::Iso8859_14}, {"iso8859-14", Encoding::Iso8859_14}, {"iso885914", Encoding::Iso8859_14},

    {"csisolatin9", Encoding::Iso8859_15}, {"iso-8859-15", Encoding::Iso8859_15}, {"iso8859-15", Encoding::Iso8859_15},
    {"iso885915", Encoding::Iso8859_15}, {"iso_8859-15", Encoding::Iso8859_15}, {"l9", Encoding::Iso8859_15},

    {"iso-8859-16", Encoding::Iso8859_16},

    {"cskoi8r", Encoding::Koi8R}, {"koi", Encoding::Koi8R}, {"koi8", Encoding::Koi8R}, {"koi8-r", Encoding::Koi8R},
    {"koi8_r", Encoding::Koi8R},

    {"koi8-ru", Encoding::Koi8U}, {"koi8-u", Encoding::Koi8U},

    {"csmacintosh", Encoding::Macintosh}, {"mac", Encoding::Macintosh}, {"macintosh", Encoding::Macintosh},
    {"x-mac-roman", Encoding::Macintosh},

    {"dos-874", Encoding::Windows874}, {"iso-8859-11", Encoding::Windows874}, {"iso8859-11", Encoding::Windows874},
    {"iso885911", Encoding::Windows874}, {"tis-620", Encoding::Windows874}, {"windows-874", Encoding::Windows874},

    {"cp1250", Encoding::Windows1250}, {"windows-1250", Encoding::Windows1250}, {"x-cp1250", Encoding::Windows1250},

    {"cp1251", Encoding::Windows1251}, {"windows-1251", Encoding::Windows1251}, {"x-cp1251", Encoding::Windows1251},

    {"ansi_x3.4-1968", Encoding::Windows1252}, {"ascii", Encoding::Windows1252}, {"cp1252", Encoding::Windows1252},
    {"cp819", Encoding::Windows1252}, {"csisolatin1", Encoding::Windows1252}, {"ibm819", Encoding::Windows1252},
    {"iso-8859-1", Encoding::Windows1252}, {"iso-ir-100", Encoding::Windows1252}, {"iso8859-1", Encoding::Windows1252},
    {"iso88591", Encoding::Windows1252}, {"iso_8859-1", Encoding::Windows1252},
    {"iso_8859-1:1987", Encoding::Windows1252}, {"l1", Encoding::Windows1252}, {"latin1", Encoding::Windows1252},
    {"us-ascii", Encoding::Windows1252}, {"windows-1252", Encoding::Windows1252}, {"x-cp1252", Encoding::Windows1252},

    {"cp1253", Encoding::Windows1253}, {"windows-1253", Encoding::Windows1253}, {"x-cp1253", Encoding::Windows1253},

    {"cp1254", Encoding::Windows1254}, {"csisolatin5", Encoding::Windows1254}, {"iso-8859-9", Encoding::Windows1254},
    {"iso-ir-148", Encoding::Windows1254}, {"iso8859-9", Encoding::Windows1254}, {"iso88599", Encoding::Windows1254},
    {"iso_8859-9", Encoding::Windows1254}, {"iso_8859-9:1989", Encoding::Windows1254}, {"l5", Encoding::Windows1254},
    {"latin5", Encoding::Windows1254}, {"windows-1254", Encoding::Windows1254}, {"x-cp1254", Encoding::Windows1254},

    {"cp1255", Encoding::Windows1255}, {"windows-1255", Encoding::Windows1255}, {"x-cp1255", Encoding::Windows1255},

    {"cp1256", Encoding::Windows1256}, {"windows-1256", Encoding::Windows1256}, {"x-cp1256", Encoding::Windows1256},

    {"cp1257", Encoding::Windows1257}, {"windows-1257", Encoding::Windows1257}, {"x-cp1257", Encoding::Windows1257},

    {"cp1258", Encoding::Windows1258}, {"windows-1258", Encoding::Windows1258}, {"x-cp1258", Encoding::Windows1258},

    {"x-mac-cyrillic", Encoding::XMacCyrillic}, {"x-mac-ukrainian", Encoding::XMacCyrillic},

    {"chinese", Encoding::Gb18030}, {"csgb2312", Encoding::Gb18030}, {"csiso58gb231280", Encoding::Gb18030},
    {"gb2312", Encoding::Gb18030}, {"gb_2312", Encoding::Gb18030}, {"gb_2312-80", Encoding::Gb18030},
    {"gbk", Encoding::Gb18030}, {"iso-ir-58", Encoding::Gb18030}, {"x-gbk", Encoding::Gb18030},
    {"gb18030", Encoding::Gb18030},

    {"big5", Encoding::Big5}, {"big5-hkscs", Encoding::Big5}, {"cn-big5", Encoding::Big5}, {"csbig5", Encoding::Big5},
    {"x-x-big5", Encoding::Big5},

    {"cseucpkdfmtjapanese", Encoding::EucJp}, {"euc-jp", Encoding::EucJp}, {"x-euc-jp", Encoding::EucJp},

    {"csiso2022jp", Encoding::Iso2022Jp}, {"iso-2022-jp", Encoding::Iso2022Jp},

    {"csshiftjis", Encoding::ShiftJis}, {"ms932", Encoding::ShiftJis}, {"ms_kanji", Encoding::ShiftJis},
    {"shift-jis", Encoding::ShiftJis}, {"shift_jis", Encoding::ShiftJis}, {"sjis", Encoding::ShiftJis},
    {"windows-31j", Encoding::ShiftJis}, {"x-sjis", Encoding::ShiftJis},

    {"cseuckr", Encoding::EucKr}, {"csksc56011987", Encoding::EucKr}, {"euc-kr", Encoding::EucKr},
    {"iso-ir-149", Encoding::EucKr}, {"korean", Encoding::EucKr}, {"ks_c_5601-1987", Encoding::EucKr},
    {"ks_c_5601-1989", Encoding::EucKr}, {"ksc5601", Encoding::EucKr}, {"ksc_5601", Encoding::EucKr},
    {"windows-949", Encoding::EucKr},

    {"csiso2022kr", Encoding::Replacement}, {"hz-gb-2312", Encoding::Replacement},
    {"iso-2022-cn", Encoding::Replacement}, {"iso-2022-cn-ext", Encoding::Replacement},
    {"iso-2022-kr", Encoding::Replacement}, {"replacement", Encoding::Replacement},

    {"unicodefffe", Encoding::Utf16Be}, {"utf-16be", Encoding::Utf16Be},

    {"csunicode", Encoding::Utf16Le}, {"iso-10646-ucs-2", Encoding::Utf16Le}, {"ucs-2", Encoding::Utf16Le},
    {"unicode", Encoding::Utf16Le}, {"unicodefeff", Encoding::Utf16Le}, {"utf-16", Encoding::Utf16Le},
    {"utf-16le", Encoding::Utf16Le},

    {"x-user-defined", Encoding::XUserDefined},
};

// The white space a label may be wrapped in: tab, line feed, form feed, carriage return, space.
bool isAsciiWhiteSpace(char c)
{
    // Spelled out instead of calling std::isspace, which depends on the locale and also accepts a
    // vertical tab; a label that starts with one stays unmatched.
    return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

// ASCII only: the application sets the locale, and labels are ASCII.
char asciiLowered(char c)
{
    // 'G' is 6 past 'A' and becomes 'a' + 6, 'g'. Bytes from 0x80 up pass through unchanged
    // whether char is signed or not, so a non-ASCII label cannot turn into a known one.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Brings a label into the form the table is written in: " GB2312\r\n" becomes "gb2312". White
// space inside the label stays, so "utf 8" does not turn into a known name.
std::string matchable(const std::string& label)
{
    // For an empty label, or one of white space alone, this is end().
    const auto first = std::find_if_not(label.begin(), label.end(), isAsciiWhiteSpace);
    // Searches backward, but no further than `first`; base() turns the reverse iterator into the
    // position just after the last character kept. Without that bound, a label of white space
    // alone would give an end before its beginning, an invalid range for the string below; with
    // it, both are end() and the name is empty.
    const auto last = std::find_if_not(label.rbegin(), std::string::const_reverse_iterator(first), isAsciiWhiteSpace).base();
    std::string name(first, last);
    std::transform(name.begin(), name.end(), name.begin(), asciiLowered);
    return name;
}

// Tells which encodings get the C1 rule in undecodedByte. ShiftJis and EucKr follow Windows code
// pages too, but they are multi-byte and stay out.
bool isWindowsSingleByte(Encoding encoding)
{
    switch (encoding) {
    case Encoding::Windows874:
    case Encoding::Windows1250:
    case Encoding::Windows1251:
    case Encoding::Windows1252:
    case Encoding::Windows1253:
    case Encoding::Windows1254:
    case Encoding::Windows1255:
    case Encoding::Windows1256:
    case Encoding::Windows1257:
    case Encoding::Windows1258:
        return true;
    // An encoding added to the enum lands here without a compiler warning, so a new single-byte
    // Windows code page has to be listed above by hand.
    default:
        return false;
    }
}

}  // namespace

// A label of a refused encoding still counts as found: "iso-2022-kr" gives Replacement, while an
// unlisted label gives nothing. A caller has to tell the two apart.
std::optional<Encoding> encodingOfLabel(const std::string& label)
{
    const std::string name = matchable(label);
    // A linear scan, because the rows are grouped by encoding and not sorted by name; a binary
    // search would miss entries. The first match wins, so a name listed twice would resolve to its
    // earlier row. The comparison covers the label's full length, so text after an embedded NUL
    // prevents a match.
    const auto found = std::find_if(std::begin(labels), std::end(labels), [&name](const Label& l) { return name == l.name; });
    // An empty name ends up here as well, since no row has one.
    if (found == std::end(labels))
        return std::nullopt;
    return found->encoding;
}

// Looks only at the encoding and the byte's value, not at whether the byte is really undefined.
// Call it just for bytes the converter left over: in Windows1252, 0x80 is the euro sign, yet this
// would answer U+0080.
std::string undecodedByte(Encoding encoding, unsigned char byte)
{
    // In UTF-8, U+0080 to U+009F are 0xC2 followed by the code point's own value, so the byte
    // serves unchanged as the second one: 0x81 in Windows1252 becomes C2 81. The casts are needed
    // because braces refuse a narrowing conversion to char. A gap above 0x9F, such as 0xAA in
    // Windows1253, falls through to the replacement character.
    if (isWindowsSingleByte(encoding) && byte >= 0x80 && byte <= 0x9F)
        return {static_cast<char>(0xC2), static_cast<char>(byte)};  // U+0080 to U+009F
    // Applies to text labelled "gbk" or "gb2312" too, since those labels resolve to Gb18030.
    if (encoding == Encoding::Gb18030 && byte == 0x80)
        return "\xE2\x82\xAC";  // U+20AC
    return replacementCharacter;
}
