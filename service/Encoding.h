#pragma once

#include <optional>
#include <string>

// The encodings a reply's charset label may name, as browsers know them: each label resolves to
// one of these, and every platform's converter decodes each of them as a browser does, but for the
// few bytes where the system's own tables differ from the browsers' (a byte or two of some rarely
// used encodings, and UTF-16's byte-order mark, which is not looked for).
enum class Encoding {
    Utf8,
    Ibm866,
    Iso8859_2,
    Iso8859_3,
    Iso8859_4,
    Iso8859_5,
    Iso8859_6,
    Iso8859_7,
    Iso8859_8,
    Iso8859_8I,
    Iso8859_10,
    Iso8859_13,
    Iso8859_14,
    Iso8859_15,
    Iso8859_16,
    Koi8R,
    Koi8U,
    Macintosh,
    Windows874,
    Windows1250,
    Windows1251,
    Windows1252,
    Windows1253,
    Windows1254,
    Windows1255,
    Windows1256,
    Windows1257,
    Windows1258,
    XMacCyrillic,
    Gb18030,  // also every label of GBK and GB2312: servers label GBK text "gb2312" all the time
    Big5,     // Big5-HKSCS
    EucJp,
    Iso2022Jp,
    ShiftJis,  // as Windows writes it (code page 932)
    EucKr,     // as Windows writes it (code page 949)
    Replacement,  // labels of encodings browsers refuse to decode: the whole body is one U+FFFD
    Utf16Be,
    Utf16Le,
    XUserDefined,
};

// The encoding a charset label names, matched as browsers match it: ASCII letters in any case,
// surrounding ASCII white space ignored. Nothing for a label browsers do not know.
std::optional<Encoding> encodingOfLabel(const std::string& label);

// What browsers decode a lone byte to where the system's converters leave it undefined, in UTF-8:
// the single-byte Windows code pages' gaps in 0x80 to 0x9F are the C1 controls of the same
// number, and gb18030's 0x80 is the euro sign; any other byte that does not decode is U+FFFD.
std::string undecodedByte(Encoding encoding, unsigned char byte);
