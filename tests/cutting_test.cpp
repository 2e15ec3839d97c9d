#include "Cutting.h"
#include "Record.h"
#include "ServiceError.h"
#include "TextDecoding.h"
#include "UpRow.h"
#include "support/TestPlatform.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

struct BetweenCase {
    std::string text, first, second;
    std::optional<std::string> expected;  // nullopt: throws
};

template <typename Cut>
void expectCuts(const BetweenCase& c, Cut cut)
{
    SCOPED_TRACE(c.text + " | " + c.first + " | " + c.second);
    if (c.expected)
        EXPECT_EQ(cut(c.text, c.first, c.second), *c.expected);
    else
        EXPECT_THROW(cut(c.text, c.first, c.second), ServiceError);
}

// Texts whose strings hold no marker: the cut of a reply is the plain cut.
TEST(ExtractBetween, WorkedExamples)
{
    const BetweenCase cases[] = {
        {"a=1;b=2", "a=", ";", "1"},
        {"a=1", "a=", ";", "1"},
        {"x[1,2]y[3]", "[", "]", "1,2"},
        {"[1,[2]]", "[", "]", "1,"},
        {"xbb", "b", ";", ""},
        {"k=", "k=", ";", ""},
        {"aaa", "aa", ";", "a"},
        {"ab1xab2", "ab", "xa", "1x"},
        {"abc", "[", "]", std::nullopt},
        {"", "[", "]", std::nullopt},
        // Multi-byte characters are cut whole: markers never match inside a character.
        {"名=张三;号=1", "名=", ";", "张三"},
        {"\"face\":\"https://h/a.jpg\",\"sign\":\"\"", "\"face\":\"", "\",\"", "https://h/a.jpg"},
        {R"(__jp2({"code":0,"data":[{"tagid":1,"name":"a"}]}))", "[", "]", R"({"tagid":1,"name":"a"})"},
        {R"({"data":[{"mid":1,"o":{"t":-1}}]})", ":[", "]}", R"({"mid":1,"o":{"t":-1}})"},
    };
    for (const auto& c : cases) {
        expectCuts(c, extractBetween);
        expectCuts(c, extractReplyBetween);
    }
}

// A marker inside a string literal is no occurrence; a quote that opens or closes one is.
TEST(ExtractReplyBetween, MarkersInsideNamesDoNotCount)
{
    const std::string face = R"("face":")";
    const std::string faceEnd = R"(",")";
    const BetweenCase cases[] = {
        {R"(__jp2({"code":0,"data":[{"tagid":1,"name":"[UP] fans"},{"tagid":2,"name":"[官方]"}]}))", "[", "]",
         R"({"tagid":1,"name":"[UP] fans"},{"tagid":2,"name":"[官方]"})"},
        {R"({"code":0,"data":[{"mid":1,"uname":"a:[b"},{"mid":2,"uname":"c]}d"}]})", ":[", "]}",
         R"({"mid":1,"uname":"a:[b"},{"mid":2,"uname":"c]}d"})"},
        {R"({"code":0,"data":[{"mid":1,"uname":"x]"},{"mid":2,"uname":"[y"}]})", "[", "]",
         R"({"mid":1,"uname":"x]"},{"mid":2,"uname":"[y"})"},
        {R"({"data":[{"uname":"say \"hi\" [x]"}]})", "[", "]", R"({"uname":"say \"hi\" [x]"})"},
        {R"({"n":"a\\","data":[1]})", "[", "]", "1"},  // an escaped backslash, then a closing quote
        {R"({"name":"a\",\"face\":\"evil","face":"https://h/a.jpg","sign":""})", face, faceEnd, "https://h/a.jpg"},
        {R"({"face":"https://h/a.jpg?x=\",","sign":""})", face, faceEnd, R"(https://h/a.jpg?x=\",)"},
        {R"({"name":"[x]"})", "[", "]", std::nullopt},
        {R"({"name":"[x)", "[", "]", std::nullopt},  // an unclosed string runs to the end
    };
    for (const auto& c : cases)
        expectCuts(c, extractReplyBetween);
}

TEST(CookieCuts, UserIdAndToken)
{
    const BetweenCase userIds[] = {
        {"a=1; DedeUserID=42; b=2", "", "", "42"},
        {"DedeUserID=42", "", "", "42"},
        {"DedeUserID=; b=2", "", "", ""},
        {"xDedeUserID=5; DedeUserID=7", "", "", "5"},
        {"DedeUserID= 42 ; b=2", "", "", " 42 "},
        {"DedeUserID=42; DedeUserID_sig=ab", "", "", "42"},
        {"b=2", "", "", std::nullopt},
        {"dedeuserid=42", "", "", std::nullopt},
        {"", "", "", std::nullopt},
    };
    for (const auto& c : userIds) {
        SCOPED_TRACE(c.text);
        if (c.expected)
            EXPECT_EQ(cookieUserId(c.text), *c.expected);
        else
            EXPECT_THROW(cookieUserId(c.text), ServiceError);
    }
    EXPECT_EQ(cookieCsrf("DedeUserID=42; tavo_jct=abc123; sid=x"), "abc123");
    EXPECT_EQ(cookieCsrf("tavo_session=s; tavo_jct=t0k3n"), "t0k3n");
    EXPECT_EQ(cookieCsrf("xtavo_jct=1; tavo_jct=2"), "1");
    EXPECT_THROW(cookieCsrf("DedeUserID=42; TAVO_JCT=abc"), ServiceError);
}

// The one rule for what a request may carry, which the transport and the browser reader share: a
// value passes only as UTF-8 text without C0, DEL or C1, so the field shows what goes on the wire.
TEST(CookieCuts, SendableHeaderText)
{
    const std::pair<std::string, bool> cases[] = {
        {"", true},
        {"DedeUserID=42; tavo_jct=abc", true},
        {"name=\u4e2d\u6587 \u00a0\u00ff\U0001F600~", true},  // CJK, NBSP, U+00FF, an emoji, the last ASCII
        {"\t", false},
        {"a\r\nx-injected: 1", false},
        {std::string("a\0b", 3), false},
        {"\x1F", false},
        {"\x7F", false},
        {"\u0080", false},
        {"v=\u0085", false},
        {"\u009F", false},
        {"\xFF", false},                       // a byte Firefox may store, never UTF-8
        {"\xC2", false},                       // a sequence cut short
        {"\xC0\xAF", false},                   // an overlong '/'
        {"\xED\xA0\x80", false},               // a UTF-16 surrogate
        {"\xF4\x90\x80\x80", false},           // beyond U+10FFFF
    };
    for (const auto& [text, sendable] : cases) {
        SCOPED_TRACE(testing::PrintToString(text));
        EXPECT_EQ(isSendableHeaderText(text), sendable);
    }
}

TEST(ParseRecordArray, AcceptsExactlyOneArray)
{
    EXPECT_TRUE(parseRecordArray("").empty());
    EXPECT_TRUE(parseRecordArray(" \n\t ").empty());
    const auto records = parseRecordArray(R"({"a":1}, 2, null, "x")");
    ASSERT_EQ(records.size(), 4u);
    EXPECT_TRUE(records[0].is_object());
    EXPECT_TRUE(records[2].is_null());
    // A misbehaving service's deeply nested reply is a record like any other, not a stack overflow.
    const std::size_t depth = 1000000;
    EXPECT_EQ(parseRecordArray(std::string(depth, '[') + std::string(depth, ']')).size(), 1u);

    const std::string bads[] = {"1,", "1],[2", "{\"a\":1", "\"open", "nul", "bare", "{\"a\":1}}",
                                std::string("1]\0,[2", 6), std::string("\"a\0\"", 4)};
    for (const std::string& bad : bads) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(parseRecordArray(bad), ServiceError);
    }
}

// A \u escape of a surrogate that is not half of a pair reads as U+FFFD; the rest stays as it is.
TEST(ParseRecordArray, LoneSurrogateEscapesBecomeReplacementCharacters)
{
    const std::string fffd = "\xEF\xBF\xBD";
    const std::pair<std::string, std::string> cases[] = {
        {R"("a\uD800b")", "a" + fffd + "b"},
        {R"("\udc00")", fffd},
        {R"("\uD83C\uDFAE")", "🎮"},
        {R"("\uD83C")", fffd},
        {R"("\uD800\uD800\uDC00")", fffd + "\xF0\x90\x80\x80"},
        {R"("\uD800\u0041")", fffd + "A"},
        {R"("\\uD800")", "\\uD800"},
        {R"("\"\uDFFF\\")", "\"" + fffd + "\\"},
    };
    for (const auto& [json, expected] : cases) {
        SCOPED_TRACE(json);
        const auto records = parseRecordArray(R"({"uname":)" + json + "}");
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(recordText(records[0], "uname"), expected);
    }
}

TEST(ParseRecordArray, BoundRefusesMoreRecordsOrValuesThanThatManyRecordsHold)
{
    struct Case {
        std::string cut;
        std::size_t maxRecords;
        std::optional<std::size_t> records;  // nullopt: throws
    };
    std::string wideRecord = R"({"mid":1,"list":[0)";
    for (int i = 0; i < 1000; ++i)
        wideRecord += ",0";
    wideRecord += "]}";
    const Case cases[] = {
        {"", 0, 0u},
        {"1,2,3", 3, 3u},
        {"1,2,3,4", 3, std::nullopt},
        {R"({"a":[1,2,3]},[4,5],{"b":{"c":6}})", 3, 3u},
        {R"({"a":[1,2,3]},[4,5],{"b":{"c":6}},7)", 3, std::nullopt},
        {wideRecord, 1, std::nullopt},
        {wideRecord + "," + wideRecord + ",1,2,3,4,5,6,7,8,9,10", 20, 12u},
        {wideRecord, unboundedRecords, 1u},
        {"1,2,3,4", unboundedRecords, 4u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cut.substr(0, 60) + " / " + std::to_string(c.maxRecords));
        if (c.records)
            EXPECT_EQ(parseRecordArray(c.cut, c.maxRecords).size(), *c.records);
        else
            EXPECT_THROW(parseRecordArray(c.cut, c.maxRecords), ServiceError);
    }
}

TEST(RecordMembers, LookupThrowsOnMissingMemberOrNonObject)
{
    const auto records = parseRecordArray(R"({"name":"游戏","tagid":9007199254740993}, null, 7, {"name":3})");
    EXPECT_EQ(recordText(records[0], "name"), "游戏");
    EXPECT_EQ(recordInteger(records[0], "tagid"), 9007199254740993LL);  // 2^53 + 1, exact
    EXPECT_THROW(recordMember(records[0], "count"), ServiceError);
    EXPECT_THROW(recordMember(records[1], "name"), ServiceError);
    EXPECT_THROW(recordMember(records[2], "name"), ServiceError);
    EXPECT_THROW(recordText(records[3], "name"), ServiceError);
    EXPECT_EQ(recordInteger(parseRecordArray(R"({"tagid":-3})")[0], "tagid"), -3);
    EXPECT_THROW(recordInteger(parseRecordArray(R"({"tagid":1.5})")[0], "tagid"), ServiceError);
    EXPECT_THROW(recordInteger(parseRecordArray(R"({"tagid":"7"})")[0], "tagid"), ServiceError);
    EXPECT_THROW(recordInteger(parseRecordArray(R"({"tagid":9223372036854775808})")[0], "tagid"), ServiceError);
}

TEST(UpRowFromRecord, KeepsIdsExactAndRejectsOtherTypes)
{
    const auto rows = parseRecordArray(
        R"({"mid":9007199254740993,"uname":"老番茄","face":"x"},{"mid":9223372036854775807,"uname":"a"})");
    EXPECT_EQ(UpRow::fromRecord(rows[0]).mid, "9007199254740993");
    EXPECT_EQ(UpRow::fromRecord(rows[0]).uname, "老番茄");
    EXPECT_EQ(UpRow::fromRecord(rows[1]).mid, "9223372036854775807");
    EXPECT_EQ(UpRow::fromRecord(parseRecordArray(R"({"mid":-5,"uname":"a"})").at(0)).mid, "-5");

    for (const std::string bad : {R"({"uname":"a"})", R"({"mid":1})", R"({"mid":"1","uname":"a"})",
                                  R"({"mid":1.0,"uname":"a"})", R"({"mid":1,"uname":2})", "null"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(UpRow::fromRecord(parseRecordArray(bad).at(0)), ServiceError);
    }
}

TEST(TextDecoding, CharsetsAndBadBytes)
{
    EXPECT_EQ(charsetOf("application/json; charset=GBK"), "GBK");
    EXPECT_EQ(charsetOf("text/html;Charset=\"utf-8\"; q=1"), "utf-8");
    EXPECT_EQ(charsetOf("application/json"), "");
    EXPECT_EQ(charsetOf("text/plain; charset=\"gbk\""), "gbk");
    EXPECT_EQ(charsetOf("TEXT/PLAIN; CHARSET=GBK"), "GBK");
    EXPECT_EQ(charsetOf("text/plain;foo=xcharset=gbk"), "");
    EXPECT_EQ(charsetOf("text/plain; x-charset=gbk; charset=big5"), "big5");

    EXPECT_EQ(decodeToUtf8("\xD3\xCE\xCF\xB7", "GBK"), "游戏");
    EXPECT_EQ(decodeToUtf8("caf\xE9", "ISO-8859-1"), "café");
    EXPECT_EQ(decodeToUtf8("游戏", ""), "游戏");
    EXPECT_EQ(decodeToUtf8("a\xFF" "b", "utf-8"), "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(decodeToUtf8("a\xE6\xB8", ""), "a\xEF\xBF\xBD\xEF\xBF\xBD");  // cut-off sequence
    EXPECT_EQ(decodeToUtf8("\xED\xA0\x80", ""), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");  // no surrogates
    EXPECT_EQ(decodeToUtf8("a\xFF" "b", "GBK"), "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(decodeToUtf8("a\x81", "GBK"), "a\xEF\xBF\xBD");  // lead byte cut off
    EXPECT_EQ(decodeToUtf8("plain", "no-such-charset"), "plain");
}

// Labels resolve as browsers resolve them, alike on every platform: in any case, with white space
// around them, each naming one encoding, whose decoder is the browsers'.
TEST(TextDecoding, LabelsNameTheEncodingsBrowsersDecode)
{
    const struct {
        const char* label;
        std::string bytes;
        std::string text;
    } cases[] = {
        // GBK's labels decode as GB18030: 堃 is not in GB2312, 0x80 alone is the euro sign.
        {"gb2312", "\x88\xD2\x80", "堃€"},
        {" Chinese\t", "\x88\xD2", "堃"},
        {"csGB2312", "\x88\xD2", "堃"},
        {"gb_2312-80", "\x88\xD2", "堃"},
        {"iso-ir-58", "\x88\xD2", "堃"},
        {"csiso58gb231280", "\x88\xD2", "堃"},
        {"x-gbk", "\x88\xD2", "堃"},
        {"GB18030", "\x87\x5C", "嘰"},
        // latin1's row is windows-1252.
        {"latin1", "caf\xE9 \x80", "café €"},
        {"US-ASCII", "\x93" "a\x94", "“a”"},
        {"iso-8859-1", "\x9F", "Ÿ"},
        // The other Windows code pages leave their gaps as C1 controls too.
        {"windows-1250", "\x81\x8A", "\u0081Š"},
        {"big5", "\xA4\xA4", "中"},
        // euc-kr and shift_jis name Windows' supersets, 949 and 932.
        {"euc-kr", "\x81\x41", "갂"},
        {"shift_jis", "\x87\x40", "①"},
        // "utf-16" is little-endian.
        {"utf-16", std::string("A\0\x2D\x4E", 4), "A中"},
        {"utf-16be", "\x4E\x2D", "中"},
        {"unicode-1-1-utf-8", "\xE4\xB8\xAD", "中"},
        // Encodings browsers refuse: the whole body is one replacement character.
        {"iso-2022-kr", "abc", "\uFFFD"},
        {"hz-gb-2312", "~{VP~}", "\uFFFD"},
        {"replacement", "", ""},
        {"x-user-defined", "a\x80\xFF", "a\uF780\uF7FF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(decodeToUtf8(c.bytes, c.label), c.text);
    }
}

// Four bytes make a character of GB18030 that GBK lacks, under every label of either.
TEST(TextDecoding, GbkLabelsDecodeTheFourByteCharactersOfGb18030)
{
    if (runningUnderWine())
        GTEST_SKIP() << "Wine 8 has no GB18030 code page (54936); the tool decodes GBK's part of it there";
    for (const char* label : {"gb2312", "GBK", "GB18030"})
        EXPECT_EQ(decodeToUtf8("\x81\x30\x81\x30", label), "\u0080") << label;
}

// Under latin1 the bytes 0x80 to 0x9F are windows-1252's, its five gaps the C1 controls of the
// same number, as browsers decode them.
TEST(TextDecoding, Latin1IsWindows1252ToTheLastByte)
{
    std::string bytes;
    for (int byte = 0x80; byte <= 0x9F; ++byte)
        bytes += static_cast<char>(byte);
    EXPECT_EQ(decodeToUtf8(bytes, "latin1"), "€\u0081‚ƒ„…†‡ˆ‰Š‹Œ\u008DŽ\u008F\u0090‘’“”•–—˜™š›œ\u009DžŸ");
}

}  // namespace
