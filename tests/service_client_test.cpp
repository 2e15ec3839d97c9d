// ServiceClient against the stand-in service over real HTTPS: what goes out on the wire, what comes
// back, and which failures throw.
#include "ConnectionScope.h"
#include "Cutting.h"
#include "GbkText.h"
#include "LoginSite.h"
#include "Record.h"
#include "ServiceClient.h"
#include "ServiceError.h"
#include "RawHeadRecorder.h"
#include "Refusal.h"
#include "ServiceBusy.h"
#include "UnfollowReply.h"
#include "UnknownOutcome.h"
#include "UpRow.h"
#include "support/LatinLocale.h"
#include "support/PeakMemory.h"
#include "support/TestService.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <clocale>
#include <ctime>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using testsupport::TestService;

const std::string userId = "42";
const std::string followReferer = testsupport::profileBase + "/42/fans/follow";
const std::string faceFirst = "\"face\":\"";
const std::string faceSecond = "\",\"";
constexpr std::int64_t bigGroup = 101;
constexpr std::size_t pageSize = 50;
const std::string followedMid = "9007199254740993";  // followed in several groups; no double holds it

std::string lowered(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Every header of that name, compared without regard to case, as "name: value" with the name as sent.
std::vector<std::string> headerLines(const RecordedRequest& request, const std::string& name)
{
    std::vector<std::string> lines;
    for (const auto& [key, value] : request.headers)
        if (lowered(key) == lowered(name))
            lines.push_back(key + ": " + value);
    return lines;
}

std::string percentDecoded(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i] == '+' ? ' ' : text[i];
        }
    }
    return out;
}

// The fields of a URL-encoded form, decoded, in the order they stand.
std::vector<std::pair<std::string, std::string>> formFields(const std::string& body)
{
    std::vector<std::pair<std::string, std::string>> fields;
    std::size_t start = 0;
    while (start < body.size()) {
        const auto end = std::min(body.find('&', start), body.size());
        const std::string pair = body.substr(start, end - start);
        const auto equals = pair.find('=');
        fields.emplace_back(percentDecoded(pair.substr(0, equals)),
                            equals == std::string::npos ? std::string() : percentDecoded(pair.substr(equals + 1)));
        start = end + 1;
    }
    return fields;
}

std::vector<std::vector<std::int64_t>> groupMembers(const SampleData& data)
{
    std::vector<std::vector<std::int64_t>> members;
    for (const auto& group : data.groups)
        members.push_back(group.members);
    return members;
}

Fault scripted(int status, std::optional<std::string> body, std::optional<std::string> contentType = std::nullopt)
{
    Fault fault;
    fault.status = status;
    fault.body = std::move(body);
    fault.contentType = std::move(contentType);
    return fault;
}

// What became of an unfollow: the kind of failure it threw, which alone decides whether the
// window blames the cookie or calls the outcome unknown, and the reason the user is shown.
struct UnfollowOutcome {
    std::string kind;  // "accepted" when it returned
    std::string reason;

    bool operator==(const UnfollowOutcome& other) const { return kind == other.kind && reason == other.reason; }
};

void PrintTo(const UnfollowOutcome& outcome, std::ostream* out)
{
    *out << outcome.kind << " (" << outcome.reason << ")";
}

const UnfollowOutcome accepted{"accepted", {}};
UnfollowOutcome refusal(std::string reason) { return {"Refusal", std::move(reason)}; }
UnfollowOutcome unknown(std::string reason) { return {"UnknownOutcome", std::move(reason)}; }
UnfollowOutcome busy(std::string reason) { return {"ServiceBusy", std::move(reason)}; }

UnfollowOutcome outcomeOf(const std::function<void()>& unfollow)
{
    try {
        unfollow();
        return accepted;
    } catch (const Refusal& e) {
        return refusal(e.reason());
    } catch (const UnknownOutcome& e) {
        return unknown(e.reason());
    } catch (const ServiceBusy& e) {
        return busy(e.reason());
    } catch (const ServiceError& e) {
        return {"ServiceError", e.reason()};
    }
}

class ServiceClientTest : public ::testing::Test {
protected:
    RecordedRequest onlyRequest() const
    {
        const auto requests = tavo.service.requests();
        EXPECT_EQ(requests.size(), 1u);
        return requests.empty() ? RecordedRequest{} : requests.back();
    }

    TestService tavo;
    ServiceClient client{tavo.settings()};
    const std::string cookie = tavo.cookie();
};

struct ReadCase {
    std::string label;
    std::string userid;
    std::function<std::string(const ServiceClient&, const std::string& cookie, const std::string& userid)> call;
    std::string path;
    std::string query;
    std::string referer;
};

TEST_F(ServiceClientTest, ReadRequestsCarryExactAddressAndHeaders)
{
    const auto page = [](std::int64_t tagid, int pn) {
        return [=](const ServiceClient& c, const std::string& k, const std::string& u) {
            return c.fetchTagPage(k, u, tagid, pn);
        };
    };
    const auto tags = [](const ServiceClient& c, const std::string& k, const std::string& u) { return c.fetchTags(k, u); };
    const auto myInfo = [](const ServiceClient& c, const std::string& k, const std::string& u) {
        return c.fetchMyInfo(k, u);
    };
    const std::string pageReferer = followReferer + "?tagid=0";
    const std::string emptyUserReferer = testsupport::profileBase + "//fans/follow";
    const ReadCase cases[] = {
        {"group list", userId, tags, "/x/relation/tags", "jsonp=jsonp&callback=__jp2", followReferer},
        {"account information", userId, myInfo, "/x/space/myinfo", "jsonp=jsonp&callback=__jp0", followReferer},
        {"first page of group 0", userId, page(0, 1), "/x/relation/tag", "tagid=0&pn=1&ps=50", pageReferer},
        {"later page of another group", userId, page(bigGroup, 3), "/x/relation/tag", "tagid=101&pn=3&ps=50",
         pageReferer},
        {"negative group id", userId, page(-3, 2), "/x/relation/tag", "tagid=-3&pn=2&ps=50", pageReferer},
        {"group id beyond 2^53", userId, page(9007199254740993, 1), "/x/relation/tag",
         "tagid=9007199254740993&pn=1&ps=50", pageReferer},
        {"empty user id, group list", "", tags, "/x/relation/tags", "jsonp=jsonp&callback=__jp2", emptyUserReferer},
        {"empty user id, page", "", page(7, 2), "/x/relation/tag", "tagid=7&pn=2&ps=50", emptyUserReferer + "?tagid=0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        tavo.service.clearRequests();
        c.call(client, cookie, c.userid);
        const RecordedRequest request = onlyRequest();
        EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(request.path, c.path);
        EXPECT_EQ(request.query, c.query);
        EXPECT_EQ(request.body, "");
        EXPECT_EQ(headerLines(request, "cookie"), std::vector<std::string>{"cookie: " + cookie});
        EXPECT_EQ(headerLines(request, "user-agent"),
                  std::vector<std::string>{std::string("user-agent: ") + ServiceClient::userAgent});
        EXPECT_EQ(headerLines(request, "referer"), std::vector<std::string>{"referer: " + c.referer});
        if (!c.userid.empty()) {
            EXPECT_EQ((request.path + "?" + request.query).find(c.userid), std::string::npos);
        }
    }
}

TEST_F(ServiceClientTest, UnfollowPostsTheFormAndTheServiceDropsTheAccountEverywhere)
{
    const std::string csrf = cookieCsrf(cookie);
    client.postModify(cookie, followedMid, csrf);

    const RecordedRequest request = onlyRequest();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/x/relation/modify");
    EXPECT_EQ(request.query, "");
    EXPECT_EQ(headerLines(request, "cookie"), std::vector<std::string>{"cookie: " + cookie});
    EXPECT_EQ(headerLines(request, "user-agent"),
              std::vector<std::string>{std::string("user-agent: ") + ServiceClient::userAgent});
    EXPECT_FALSE(request.hasHeader("referer"));
    EXPECT_EQ(request.header("content-type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(request.body.rfind("fid=" + followedMid + "&act=2&re_src=11&csrf=" + csrf + "&extend_content=", 0), 0u)
        << request.body;

    const auto fields = formFields(request.body);
    const std::vector<std::string> names = {"fid", "act", "re_src", "csrf", "extend_content"};
    ASSERT_EQ(fields.size(), names.size()) << request.body;
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(fields[i].first, names[i]);
    const auto extend = nlohmann::ordered_json::parse(fields.back().second);
    EXPECT_EQ(extend, (nlohmann::ordered_json{{"entity", "user"}, {"entity_id", followedMid}}));
    EXPECT_EQ(extend.begin().key(), "entity");

    for (const auto& group : tavo.service.data().groups)
        EXPECT_EQ(std::count(group.members.begin(), group.members.end(), std::stoll(followedMid)), 0) << group.name;
}

TEST_F(ServiceClientTest, UnfollowRefusedByTheServiceThrowsAndChangesNothing)
{
    const std::string csrf = cookieCsrf(cookie);
    const auto before = groupMembers(tavo.service.data());
    const struct {
        const char* label;
        std::string cookie;
        std::string csrf;
        std::string reason;
    } refusals[] = {
        {"csrf mismatch", cookie, "not-the-token", "csrf 校验失败"},
        {"no session", "DedeUserID=42; tavo_jct=" + csrf, csrf, "账号未登录"},
        {"unknown session", "DedeUserID=42; tavo_session=stale; tavo_jct=" + csrf, csrf, "账号未登录"},
        {"token not the session's", "DedeUserID=42; tavo_session=fake0session0token0for0tests; tavo_jct=x", "x",
         "csrf 校验失败"},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.label);
        EXPECT_EQ(outcomeOf([&] { client.postModify(r.cookie, followedMid, r.csrf); }), refusal(r.reason));
    }
    EXPECT_EQ(groupMembers(tavo.service.data()), before);
}

// `head` and `tail` around filling that takes the whole just past the unfollow's cap.
std::string pastUnfollowCap(const std::string& head, const std::string& tail)
{
    return head + std::string(BodyCaps{}.unfollow + 1 - head.size() - tail.size(), 'x') + tail;
}

// A refusal is the service's own answer, given in full; anything that does not say what became of
// the request leaves its outcome unknown, and the window must not blame the cookie for it.
TEST_F(ServiceClientTest, UnfollowReturnsOnlyOnASuccessfulJsonCodeZero)
{
    const std::string unreadable = "服务的回复无法识别";
    const struct {
        std::string label;
        std::optional<Fault> fault;
        UnfollowOutcome outcome;
    } cases[] = {
        {"the service's own answer", std::nullopt, accepted},
        {"a JSONP call of code 0", scripted(0, R"(__jp9({"code":0,"message":"0","ttl":1}))"), accepted},
        {"a refusal code", scripted(0, R"({"code":-111,"message":"csrf 校验失败","ttl":1})"), refusal("csrf 校验失败")},
        {"a refusal code without a message", scripted(0, R"({"code":-400,"ttl":1})"), refusal("服务拒绝了取消关注")},
        {"code as text", scripted(0, R"({"code":"0","message":"0"})"), refusal("0")},
        {"no code", scripted(0, R"({"message":"0","ttl":1})"), refusal("0")},
        {"a client error status", scripted(404, std::nullopt), refusal("服务回复了错误状态 404")},
        {"too many requests", scripted(429, std::nullopt), busy("请求过于频繁，服务暂不受理（429）")},
        {"an HTML page", scripted(0, "<html><body>维护中</body></html>", "text/html"), unknown(unreadable)},
        {"an empty body", scripted(0, ""), unknown(unreadable)},
        {"an error status with code 0", scripted(500, R"({"code":0,"message":"0","ttl":1})"),
         unknown("服务处理请求时出错（500）")},
        // Past the cap a success is never parsed, though it would say code 0; any other status
        // still means what it means.
        {"a success past its cap", scripted(0, pastUnfollowCap(R"({"code":0,"message":")", "\"}")), unknown("服务的回复过大")},
        {"a client error status past the cap", scripted(403, pastUnfollowCap("<html>", "</html>")),
         refusal("服务回复了错误状态 403")},
        {"too many requests past the cap", scripted(429, pastUnfollowCap("<html>", "</html>")),
         busy("请求过于频繁，服务暂不受理（429）")},
    };
    const std::string csrf = cookieCsrf(cookie);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        tavo.service.clearFaults();
        if (c.fault)
            tavo.service.setFault("/x/relation/modify", *c.fault);
        EXPECT_EQ(outcomeOf([&] { client.postModify(cookie, followedMid, csrf); }), c.outcome);
    }
}

TEST_F(ServiceClientTest, AvatarIsFetchedFromTheCutAddressWithNoHeadersOfOurs)
{
    const struct {
        const char* format;
        std::string magic;
        std::size_t magicOffset;
    } cases[] = {
        {"png", "\x89PNG\r\n\x1a\n", 0},
        {"jpg", "\xFF\xD8\xFF", 0},
        {"webp", "WEBP", 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        tavo.service.setAvatarFormat(c.format);
        const std::string address = extractReplyBetween(client.fetchMyInfo(cookie, userId), faceFirst, faceSecond);
        EXPECT_EQ(address, tavo.service.baseUrl() + "/face/42." + c.format);

        tavo.service.clearRequests();
        const std::string bytes = client.fetchImage(address + "?size=64&name=%E5%A4%B4");
        EXPECT_EQ(bytes.substr(c.magicOffset, c.magic.size()), c.magic);
        const RecordedRequest request = onlyRequest();
        EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(request.path, std::string("/face/42.") + c.format);
        EXPECT_EQ(request.query, "size=64&name=%E5%A4%B4");
        for (const char* header : {"cookie", "user-agent", "referer"})
            EXPECT_FALSE(request.hasHeader(header)) << header;
    }
}

TEST_F(ServiceClientTest, ImageFetchFollowsARedirectWhileApiRequestsDoNot)
{
    Fault moved;
    moved.redirectTo = tavo.service.baseUrl() + "/face/42.webp";
    tavo.service.setFault("/face/old.png", moved);
    tavo.service.setFault("/x/relation/tags", moved);

    const std::string bytes = client.fetchImage(tavo.service.baseUrl() + "/face/old.png");
    EXPECT_EQ(bytes.substr(8, 4), "WEBP");
    const auto requests = tavo.service.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].path, "/face/42.webp");

    tavo.service.clearRequests();
    const std::string text = client.fetchTags(cookie, userId);
    EXPECT_NE(text.find("302 Found"), std::string::npos) << text;
    EXPECT_EQ(onlyRequest().path, "/x/relation/tags");

    // A redirect to an address with a login is not followed: libcurl would send it.
    Fault withLogin;
    withLogin.redirectTo = "https://user:secret@127.0.0.1:" + std::to_string(tavo.service.port()) + "/face/42.webp";
    tavo.service.setFault("/face/login.png", withLogin);
    tavo.service.clearRequests();
    EXPECT_THROW(client.fetchImage(tavo.service.baseUrl() + "/face/login.png"), ServiceError);
    EXPECT_EQ(onlyRequest().path, "/face/login.png");
}

TEST_F(ServiceClientTest, ErrorStatusGivesItsBodyBackAsText)
{
    const std::string page = "<html><body><h1>服务暂不可用</h1></body></html>";
    const struct {
        std::string path;
        int status;
        std::function<std::string()> call;
    } cases[] = {
        {"/x/relation/tags", 503, [&] { return client.fetchTags(cookie, userId); }},
        {"/x/space/myinfo", 500, [&] { return client.fetchMyInfo(cookie, userId); }},
        {"/x/relation/tag", 412, [&] { return client.fetchTagPage(cookie, userId, 0, 1); }},
        {"/face/42.png", 404, [&] { return client.fetchImage(tavo.service.baseUrl() + "/face/42.png"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        tavo.service.setFault(c.path, scripted(c.status, page, "text/html; charset=utf-8"));
        EXPECT_EQ(c.call(), page);
    }
}

TEST_F(ServiceClientTest, BodiesAreDecodedByContentCodingAndCharset)
{
    const std::string plainTags = client.fetchTags(cookie, userId);
    const std::string plainInfo = client.fetchMyInfo(cookie, userId);
    const std::string plainPage = client.fetchTagPage(cookie, userId, bigGroup, 1);
    Fault gzip;
    gzip.gzip = true;
    Fault gbk;
    gbk.gbk = true;
    Fault gbkGzip = gbk;
    gbkGzip.gzip = true;
    const struct {
        std::string label;
        std::string path;
        Fault fault;
        std::function<std::string()> call;
        std::string expected;
    } cases[] = {
        {"gzip", "/x/relation/tag", gzip, [&] { return client.fetchTagPage(cookie, userId, bigGroup, 1); }, plainPage},
        {"GBK", "/x/space/myinfo", gbk, [&] { return client.fetchMyInfo(cookie, userId); }, plainInfo},
        {"GBK and gzip", "/x/relation/tags", gbkGzip, [&] { return client.fetchTags(cookie, userId); }, plainTags},
        {"GBK bytes as given", "/x/relation/tags", scripted(0, "\xD6\xD0\xCE\xC4", "text/plain; charset=GBK"),
         [&] { return client.fetchTags(cookie, userId); }, "中文"},
        {"no charset means UTF-8", "/x/relation/tags", scripted(0, "中文", "text/plain"),
         [&] { return client.fetchTags(cookie, userId); }, "中文"},
        {"undecodable bytes", "/x/relation/tags", scripted(0, "a\xFF" "b", "text/plain; charset=utf-8"),
         [&] { return client.fetchTags(cookie, userId); }, "a\xEF\xBF\xBD" "b"},
        {"quoted charset", "/x/relation/tags", scripted(0, "\xD6\xD0\xCE\xC4", "text/plain; charset=\"gbk\""),
         [&] { return client.fetchTags(cookie, userId); }, "中文"},
        {"upper-case parameter name", "/x/relation/tags", scripted(0, "\xD6\xD0\xCE\xC4", "text/plain; CHARSET=GBK"),
         [&] { return client.fetchTags(cookie, userId); }, "中文"},
        {"charset= inside another parameter", "/x/relation/tags",
         scripted(0, "\xD6\xD0\xCE\xC4", "text/plain;foo=xcharset=gbk"),
         [&] { return client.fetchTags(cookie, userId); },
         "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    ASSERT_NE(plainInfo.find("保密"), std::string::npos);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        tavo.service.clearFaults();
        tavo.service.setFault(c.path, c.fault);
        EXPECT_EQ(c.call(), c.expected);
    }
}

// Servers label GBK text with any of GBK's names, "gb2312" most of all, and browsers decode each
// as GB18030. Every label gives the same names: 王堃 has a character GB2312 lacks, 小嘰 one whose
// second byte is a backslash, which a strict GB2312 decoder leaves as an escape that breaks the JSON.
class GbkLabels : public ServiceClientTest, public ::testing::WithParamInterface<const char*> {
protected:
    // The stand-in answers `path` with `body` written in GBK, labelled with the label under test.
    void serveInGbk(const std::string& path, const std::string& body)
    {
        Fault fault;
        fault.body = body;
        fault.gbk = true;
        fault.gbkLabel = GetParam();
        tavo.service.setFault(path, fault);
    }

    const std::vector<std::string> names = {"小嘰", "王堃"};
};

TEST_P(GbkLabels, GiveTheSameNamesInAGroupListAPageAndARefusal)
{
    ASSERT_EQ(toGbk("嘰").at(1), '\\');
    serveInGbk("/x/relation/tags", R"(__jp2({"code":0,"message":"0","ttl":1,"data":[{"tagid":101,"name":")" + names[0]
                                       + R"("},{"tagid":102,"name":")" + names[1] + R"("}]}))");
    serveInGbk("/x/relation/tag", R"({"code":0,"message":"0","ttl":1,"data":[{"mid":1,"uname":")" + names[0]
                                      + R"("},{"mid":2,"uname":")" + names[1] + R"("}]})");
    const std::string refusalMessage = "请求被拦截：" + names[0] + names[1];
    serveInGbk("/x/relation/modify", R"({"code":-352,"message":")" + refusalMessage + R"(","ttl":1})");

    std::vector<std::string> groupNames, pageNames;
    for (const Record& group : parseRecordArray(extractReplyBetween(client.fetchTags(cookie, userId), "[", "]")))
        groupNames.push_back(recordText(group, "name"));
    const std::string page = client.fetchTagPage(cookie, userId, bigGroup, 1);
    for (const Record& record : parseRecordArray(extractReplyBetween(page, ":[", "]}")))
        pageNames.push_back(UpRow::fromRecord(record).uname);
    EXPECT_EQ(groupNames, names);
    EXPECT_EQ(pageNames, names);
    EXPECT_EQ(outcomeOf([&] { client.postModify(cookie, followedMid, cookieCsrf(cookie)); }), refusal(refusalMessage));
}

INSTANTIATE_TEST_SUITE_P(EveryNameOfGbk, GbkLabels, ::testing::Values("gb2312", "GBK", "x-gbk", "GB18030"));

// An unfollow's success of 32 MiB of "[" (32 KB gzip-coded on the wire) would take gigabytes to
// parse. It is read no further than the unfollow's cap, never parsed, and its outcome is unknown.
TEST_F(ServiceClientTest, AHugeSuccessToAnUnfollowIsUnknownAndCostsLittle)
{
    constexpr std::size_t peakBound = 300u * 1024u * 1024u;
    Fault huge;
    huge.body = std::string(32u * 1024u * 1024u, '[');
    huge.gzip = true;
    tavo.service.setFault("/x/relation/modify", std::move(huge));

    EXPECT_EQ(outcomeOf([&] { client.postModify(cookie, followedMid, cookieCsrf(cookie)); }),
              unknown("服务的回复过大"));
    EXPECT_LT(testsupport::peakResidentBytes(), peakBound);
}

TEST_F(ServiceClientTest, GroupListAndPagesCutIntoTheSampleRecords)
{
    const SampleData sample = tavo.service.data();
    const auto groups = parseRecordArray(extractReplyBetween(client.fetchTags(cookie, userId), "[", "]"));
    ASSERT_EQ(groups.size(), sample.groups.size());
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const SampleGroup& group = sample.groups[g];
        SCOPED_TRACE(group.name);
        EXPECT_EQ(recordText(groups[g], "name"), group.name);
        EXPECT_EQ(recordInteger(groups[g], "tagid"), group.tagid);

        // The first page is cut as a first page is, the later ones as later ones are.
        std::vector<std::string> mids, names;
        for (int page = 1;; ++page) {
            const std::string text = client.fetchTagPage(cookie, userId, group.tagid, page);
            const auto cut = page == 1 ? extractReplyBetween(text, ":[", "]}") : extractReplyBetween(text, "[", "]");
            const auto records = parseRecordArray(cut);
            ASSERT_LE(records.size(), pageSize);
            for (const auto& record : records) {
                const UpRow row = UpRow::fromRecord(record);
                mids.push_back(row.mid);
                names.push_back(row.uname);
            }
            if (records.size() < pageSize)
                break;
        }
        std::vector<std::string> expectedMids, expectedNames;
        for (const std::int64_t mid : group.members) {
            expectedMids.push_back(std::to_string(mid));
            const auto account = std::find_if(sample.accounts.begin(), sample.accounts.end(),
                                              [mid](const SampleAccount& a) { return a.mid == mid; });
            expectedNames.push_back(account->uname);
        }
        EXPECT_EQ(mids, expectedMids);
        EXPECT_EQ(names, expectedNames);
    }
}

TEST_F(ServiceClientTest, RefusalsOfTheServiceHoldNoRecords)
{
    const std::string noSession = "DedeUserID=42; tavo_jct=" + cookieCsrf(cookie);
    EXPECT_THROW(extractReplyBetween(client.fetchTags(noSession, userId), "[", "]"), ServiceError);
    EXPECT_THROW(extractReplyBetween(client.fetchMyInfo(noSession, userId), faceFirst, faceSecond), ServiceError);
    EXPECT_THROW(extractReplyBetween(client.fetchTagPage(noSession, userId, 0, 1), ":[", "]}"), ServiceError);
    EXPECT_THROW(extractReplyBetween(client.fetchTagPage(cookie, userId, 12345, 1), ":[", "]}"), ServiceError);
}

// A failure after which an unfollow may have reached the service is an UnknownOutcome: a plain
// ServiceError would tell the window that it was never sent.
TEST_F(ServiceClientTest, TransportFailuresThrow)
{
    Fault slow;
    slow.delay = std::chrono::seconds(20);
    Fault cutShort;
    cutShort.dropMidBody = true;
    ServiceSettings impatient = tavo.settings(testsupport::shortTimeout);
    Fault gzip;
    gzip.gzip = true;
    ServiceSettings frugal = tavo.settings();
    frugal.bodyCaps.page = 5000;  // a page of 50 accounts is far larger plain, far smaller gzipped
    enum class Kind { Failure, UnknownOutcome };
    const struct {
        std::string label;
        std::string path;
        std::optional<Fault> fault;
        ServiceSettings settings;
        std::function<void(const ServiceClient&)> call;
        Kind kind;
    } cases[] = {
        {"time-out", "/x/relation/tags", slow, impatient, [&](auto& c) { c.fetchTags(cookie, userId); }, Kind::Failure},
        {"time-out of an unfollow", "/x/relation/modify", slow, impatient,
         [&](auto& c) { c.postModify(cookie, followedMid, cookieCsrf(cookie)); }, Kind::UnknownOutcome},
        {"body cut short", "/x/space/myinfo", cutShort, tavo.settings(), [&](auto& c) { c.fetchMyInfo(cookie, userId); },
         Kind::Failure},
        {"picture cut short", "/face/42.png", cutShort, tavo.settings(),
         [&](auto& c) { c.fetchImage(tavo.service.baseUrl() + "/face/42.png"); }, Kind::Failure},
        {"body over the size limit", "/x/relation/tag", std::nullopt, frugal,
         [&](auto& c) { c.fetchTagPage(cookie, userId, bigGroup, 1); }, Kind::Failure},
        {"body over the size limit once decoded", "/x/relation/tag", gzip, frugal,
         [&](auto& c) { c.fetchTagPage(cookie, userId, bigGroup, 1); }, Kind::Failure},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        tavo.service.clearFaults();
        if (c.fault)
            tavo.service.setFault(c.path, *c.fault);
        const ServiceClient failing(c.settings);
        if (c.kind == Kind::UnknownOutcome)
            EXPECT_THROW(c.call(failing), UnknownOutcome);
        else
            EXPECT_THROW(c.call(failing), ServiceError);
    }
}

TEST_F(ServiceClientTest, ImageAddressMustBeAbsoluteHttpOrHttpsWithoutLogin)
{
    const std::string port = std::to_string(tavo.service.port());
    const std::string addresses[] = {"ftp://127.0.0.1:" + port + "/face/1.png", "/face/1.png", "face.png", "",
                                     "file:///face/1.png", "//127.0.0.1:" + port + "/face/1.png",
                                     "https://user:pass@127.0.0.1:" + port + "/face/42.png",
                                     "https://user@127.0.0.1:" + port + "/face/42.png",
                                     "https://:pass@127.0.0.1:" + port + "/face/42.png",
                                     "http://user:pass@127.0.0.1:" + port + "/face/42.png"};
    for (const std::string& address : addresses) {
        SCOPED_TRACE(address);
        EXPECT_THROW(client.fetchImage(address), ServiceError);
    }
    EXPECT_TRUE(tavo.service.requests().empty());
}

TEST_F(ServiceClientTest, ControlCharacterInCookieOrUserIdSendsNothing)
{
    const std::string csrf = cookieCsrf(cookie);
    const std::string badTexts[] = {"\r\nx-injected: 1", "\n", "\r", std::string("\0", 1),
                                    "\t", "\x01", "\x1F", "\x7F", "\u0080", "\u0085", "\u009F"};
    for (const std::string& bad : badTexts) {
        SCOPED_TRACE(testing::PrintToString(bad));
        EXPECT_THROW(client.fetchTags(cookie + bad, userId), ServiceError);
        EXPECT_THROW(client.fetchTags(cookie, userId + bad), ServiceError);
        EXPECT_THROW(client.fetchMyInfo(bad + cookie, userId), ServiceError);
        EXPECT_THROW(client.fetchMyInfo(cookie, bad + userId), ServiceError);
        EXPECT_THROW(client.fetchTagPage(cookie + bad, userId, 0, 1), ServiceError);
        EXPECT_THROW(client.fetchTagPage(cookie, userId + bad, 0, 1), ServiceError);
        EXPECT_THROW(client.postModify(cookie + bad, followedMid, csrf), ServiceError);
    }
    EXPECT_TRUE(tavo.service.requests().empty());
}

// The connections the requests came on, as letters: the same letter for the same connection.
std::string connectionPattern(const std::vector<RecordedRequest>& requests)
{
    std::vector<std::uint64_t> seen;
    std::string pattern;
    for (const RecordedRequest& request : requests) {
        auto it = std::find(seen.begin(), seen.end(), request.connection);
        if (it == seen.end())
            it = seen.insert(seen.end(), request.connection);
        pattern += static_cast<char>('a' + (it - seen.begin()));
    }
    return pattern;
}

// Within a scope the exchanges share one connection while the service keeps it open, whatever the
// path or method; one the service closed, or one given up on, is replaced; outside a scope, and in
// the next one, every exchange starts afresh.
TEST_F(ServiceClientTest, ExchangesOfOneScopeShareAConnectionAndNothingOutlivesIt)
{
    const std::string csrf = cookieCsrf(cookie);
    const std::string face = tavo.service.baseUrl() + "/face/42.png";
    ServiceClient impatient(tavo.settings(testsupport::shortTimeout));
    Fault slow;
    slow.delay = std::chrono::seconds(20);
    slow.times = 1;
    Fault cutShort;
    cutShort.dropMidBody = true;
    cutShort.times = 1;
    const struct {
        std::string label;
        std::string faultPath;
        std::optional<Fault> fault;
        std::function<void()> run;
        std::string pattern;
    } cases[] = {
        {"every exchange in a scope, a second scope, none", "", std::nullopt,
         [&] {
             {
                 const ConnectionScope scope(client);
                 client.fetchTags(cookie, userId);
                 client.fetchMyInfo(cookie, userId);
                 client.fetchImage(face);
                 client.postModify(cookie, followedMid, csrf);
                 client.fetchTagPage(cookie, userId, bigGroup, 1);
             }
             {
                 const ConnectionScope scope(client);
                 client.fetchTags(cookie, userId);
             }
             client.fetchTags(cookie, userId);
             client.fetchTags(cookie, userId);
         },
         "aaaaabcd"},
        {"a reply cut short closes the connection", "/x/space/myinfo", cutShort,
         [&] {
             const ConnectionScope scope(client);
             client.fetchTags(cookie, userId);
             EXPECT_THROW(client.fetchMyInfo(cookie, userId), ServiceError);
             client.fetchTags(cookie, userId);
         },
         "aab"},
        {"a timed-out exchange gives its connection up", "/x/relation/tags", slow,
         [&] {
             const ConnectionScope scope(impatient);
             EXPECT_THROW(impatient.fetchTags(cookie, userId), ServiceError);
             impatient.fetchTags(cookie, userId);
         },
         "ab"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        tavo.service.clearFaults();
        tavo.service.clearRequests();
        if (c.fault)
            tavo.service.setFault(c.faultPath, *c.fault);
        EXPECT_NO_THROW(c.run());
        EXPECT_EQ(connectionPattern(tavo.service.requests()), c.pattern);
    }
}

// libcurl drops a header written with nothing after its colon; the service must still get one.
// The stand-in's HTTP library drops such a line too, so the raw request heads are read.
TEST(ServiceClientWire, AnEmptyCookieGoesOutAsACookieHeaderWithAnEmptyValue)
{
    const RawHeadRecorder recorder(testsupport::trustedCertificates());
    const ServiceClient client(testsupport::settingsFor(recorder.baseUrl()));
    client.fetchTags("", userId);
    client.fetchMyInfo("", userId);
    client.fetchTagPage("", userId, 0, 1);
    EXPECT_THROW(client.postModify("", followedMid, "x"), UnknownOutcome);  // the empty reply says nothing

    const std::vector<std::string> heads = recorder.heads();
    ASSERT_EQ(heads.size(), 4u);
    for (const std::string& head : heads) {
        SCOPED_TRACE(head.substr(0, head.find('\r')));
        std::vector<std::string> cookieLines;
        for (std::size_t start = 0; start < head.size();) {
            const auto end = std::min(head.find("\r\n", start), head.size());
            const std::string line = head.substr(start, end - start);
            if (lowered(line.substr(0, line.find(':'))) == "cookie")
                cookieLines.push_back(line);
            start = end + 2;
        }
        ASSERT_EQ(cookieLines.size(), 1u);
        EXPECT_EQ(cookieLines[0].find_first_not_of(" ", cookieLines[0].find(':') + 1), std::string::npos)
            << cookieLines[0];
    }
}

// Under a Latin-1 locale isalnum takes most bytes above 0x7F for letters; the form must not. The
// locale is set before the stand-in's threads start.
TEST(ServiceClientLocale, FormEncodingDoesNotDependOnTheLocale)
{
    const testsupport::LatinLocale latin;
    ASSERT_TRUE(latin.active()) << latin.missing();
    ASSERT_TRUE(std::isalnum(0xE9));
    const TestService tavo;
    const ServiceClient client(tavo.settings());

    std::string bytes, encoded;
    for (int c = 0x80; c <= 0xFF; ++c) {
        static const char hex[] = "0123456789ABCDEF";
        bytes += static_cast<char>(c);
        encoded += std::string("%") + hex[c >> 4] + hex[c & 0x0F];
    }
    EXPECT_THROW(client.postModify(tavo.cookie(), followedMid, "aZ09-._~ +&=" + bytes), Refusal);  // not the token
    const auto requests = tavo.service.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_NE(requests[0].body.find("&csrf=aZ09-._~%20%2B%26%3D" + encoded + "&extend_content="), std::string::npos)
        << requests[0].body;
}

TEST(ServiceClientConnection, RefusedConnectionThrows)
{
    std::string closedAddress;
    {
        const TestService gone;
        closedAddress = gone.service.baseUrl();
    }
    const ServiceClient client(testsupport::settingsFor(closedAddress));
    EXPECT_THROW(client.fetchTags(SampleData::standard().cookie(), userId), ServiceError);
}

TEST(ServiceClientConnection, CertificateOfAnUnknownAuthorityThrowsBeforeAnyRequest)
{
    StandInService rogue(SampleData::standard(), testsupport::rogueCertificates());
    const ServiceClient client(testsupport::settingsFor(rogue.baseUrl()));
    EXPECT_THROW(client.fetchTags(SampleData::standard().cookie(), userId), ServiceError);
    EXPECT_THROW(client.fetchImage(rogue.baseUrl() + "/face/42.png"), ServiceError);
    EXPECT_TRUE(rogue.requests().empty());
}

// A pinned name reaches the stand-in on 127.0.0.1, and its certificate is checked for that name:
// one it does not name is refused before any request.
TEST(ServiceClientConnection, PinnedHostNamesReachTheStandInWithTheCertificateChecked)
{
    const TestService tavo;
    const std::string port = std::to_string(tavo.service.port());
    const std::string unnamedHost = "unnamed.tavo.com";
    ServiceSettings settings = testsupport::settingsFor(LoginSite::apiBase(tavo.service.port()));
    settings.pinnedHosts = {LoginSite::apiHost + ":" + port + ":127.0.0.1", unnamedHost + ":" + port + ":127.0.0.1"};

    EXPECT_NE(ServiceClient(settings).fetchTags(tavo.cookie(), userId).find("\"code\":0"), std::string::npos);
    const auto requests = tavo.service.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].header("Host"), LoginSite::apiHost + ":" + port);

    settings.apiBase = "https://" + unnamedHost + ":" + port;
    EXPECT_THROW(ServiceClient(settings).fetchTags(tavo.cookie(), userId), ServiceError);
    EXPECT_EQ(tavo.service.requests().size(), 1u);
}

// The tool must still start; the failure belongs to the first exchange, which shows its notice.
TEST(ServiceClientConnection, UnreadableAuthorityFileFailsTheExchangeNotTheConstruction)
{
    const TestService tavo;
    ServiceSettings settings = tavo.settings();
    settings.extraCaFile = testsupport::certificateFile("no-such-authority.pem");
    const ServiceClient client(settings);
    EXPECT_THROW(client.fetchTags(tavo.cookie(), userId), ServiceError);
    EXPECT_TRUE(tavo.service.requests().empty());
}

// A busy service's Retry-After, told in words: delay-seconds or an HTTP date, rounded up so that
// the user never tries sooner than asked; anything else says nothing.
TEST(UnfollowReplyRetryAfter, TellsTheWaitInWords)
{
    const std::time_t now = 1797465600;  // Thu, 17 Dec 2026 00:00:00 GMT
    const struct {
        const char* value;
        const char* words;
    } cases[] = {
        {"0", "现在即可再试"},
        {"30", "请在 30 秒后再试"},
        {" 61 ", "请在 2 分钟后再试"},
        {"3600", "请在 1 小时后再试"},
        {"86401", "请在 2 天后再试"},
        {"Thu, 17 Dec 2026 00:10:00 GMT", "请在 10 分钟后再试"},
        {"Wed, 16 Dec 2026 23:00:00 GMT", "现在即可再试"},
        {"-5", ""},
        {"soon", ""},
        {"", ""},
        {"99999999999999999999", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(retryAfterWords(c.value, now), c.words);
    }
}

}  // namespace
