#include "Cutting.h"
#include "Record.h"
#include "ServiceError.h"
#include "TextDecoding.h"
#include "UpRow.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

struct BetweenCase {
    std::string text, first, second;
    std::optional<std::string> expected;  // nullopt: throws
};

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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text + " | " + c.first + " | " + c.second);
        if (c.expected)
            EXPECT_EQ(extractBetween(c.text, c.first, c.second), *c.expected);
        else
            EXPECT_THROW(extractBetween(c.text, c.first, c.second), ServiceError);
    }
}

TEST(CookieCuts, UserIdAndToken)
{
    const BetweenCase userIds[] = {
        {"a=1; DedeUserID=42; b=2", "", "", "42"},
        {"DedeUserID=42", "", "", "42"},
        {"DedeUserID=; b=2", "", "", ""},
        {"xDedeUserID=5; DedeUserID=7", "", "", "5"},
        {"DedeUserID= 42 ; b=2", "", "", " 42 "},
        {"DedeUserID=42; DedeUserID__ckMd5=ab", "", "", "42"},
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
    EXPECT_EQ(cookieCsrf("SESSDATA=s; tavo_jct=t0k3n"), "t0k3n");
    EXPECT_EQ(cookieCsrf("xtavo_jct=1; tavo_jct=2"), "1");
    EXPECT_THROW(cookieCsrf("DedeUserID=42; TAVO_JCT=abc"), ServiceError);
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

    for (const std::string bad : {"1,", "1],[2", "{\"a\":1", "\"open", "nul", "bare", "{\"a\":1}}"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(parseRecordArray(bad), ServiceError);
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

    for (const std::string bad : {R"({"uname":"a"})", R"({"mid":1})", R"({"mid":"1","uname":"a"})",
                                  R"({"mid":1.0,"uname":"a"})", R"({"mid":1,"uname":2})", R"({"mid":-1,"uname":"a"})",
                                  "null"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(UpRow::fromRecord(parseRecordArray(bad).at(0)), ServiceError);
    }
}

TEST(TextDecoding, CharsetsAndBadBytes)
{
    EXPECT_EQ(charsetOf("application/json; charset=GBK"), "GBK");
    EXPECT_EQ(charsetOf("text/html;Charset=\"utf-8\"; q=1"), "utf-8");
    EXPECT_EQ(charsetOf("application/json"), "");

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

}  // namespace
