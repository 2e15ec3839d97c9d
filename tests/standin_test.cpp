// What the stand-in puts on the wire and into its log, seen through a plain libcurl exchange that
// decodes nothing. The client tests rely on these: a fault that silently did nothing, or a log that
// changed the case of header names, would let them pass without testing anything.
#include "support/TestService.h"

#include "LoginSite.h"
#include "RequestText.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using testsupport::TestService;

struct RawReply {
    std::string headers;
    std::string body;
};

std::size_t appendTo(char* data, std::size_t size, std::size_t count, void* text)
{
    static_cast<std::string*>(text)->append(data, size * count);
    return size * count;
}

// One GET with exactly these extra header lines; the body is left as the server sent it.
RawReply rawGet(const std::string& url, const std::vector<std::string>& headerLines)
{
    const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> easy(curl_easy_init(), &curl_easy_cleanup);
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> list(nullptr, &curl_slist_free_all);
    for (const auto& line : headerLines)
        list.reset(curl_slist_append(list.release(), line.c_str()));
    const std::string caFile = testsupport::certificateFile("ca.pem");
    RawReply reply;
    curl_easy_setopt(easy.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy.get(), CURLOPT_CAINFO, caFile.c_str());
    curl_easy_setopt(easy.get(), CURLOPT_HTTPHEADER, list.get());
    curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, &appendTo);
    curl_easy_setopt(easy.get(), CURLOPT_WRITEDATA, &reply.body);
    curl_easy_setopt(easy.get(), CURLOPT_HEADERFUNCTION, &appendTo);
    curl_easy_setopt(easy.get(), CURLOPT_HEADERDATA, &reply.headers);
    const CURLcode result = curl_easy_perform(easy.get());
    EXPECT_EQ(result, CURLE_OK) << curl_easy_strerror(result);
    return reply;
}

TEST(StandIn, LogKeepsHeaderNamesAsSent)
{
    TestService tavo;
    rawGet(tavo.service.baseUrl() + "/x/relation/tags", {"Cookie: " + tavo.cookie(), "x-Mixed-CASE: 1"});
    const auto requests = tavo.service.requests();
    ASSERT_EQ(requests.size(), 1u);
    std::vector<std::string> names;
    for (const auto& header : requests[0].headers)
        names.push_back(header.first);
    EXPECT_NE(std::find(names.begin(), names.end(), "Cookie"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "x-Mixed-CASE"), names.end());
    EXPECT_EQ(requests[0].header("cookie"), tavo.cookie());
}

TEST(StandIn, EncodingFaultsReallyEncode)
{
    TestService tavo;
    Fault gzip;
    gzip.gzip = true;
    tavo.service.setFault("/x/relation/tags", gzip);
    Fault gbk;
    gbk.gbk = true;
    tavo.service.setFault("/x/space/myinfo", gbk);
    // Offering codings must not make the server compress a second time on its own.
    const std::vector<std::string> lines = {"Cookie: " + tavo.cookie(), "Accept-Encoding: gzip, br"};

    const RawReply zipped = rawGet(tavo.service.baseUrl() + "/x/relation/tags", lines);
    EXPECT_NE(zipped.headers.find("Content-Encoding: gzip\r\n"), std::string::npos) << zipped.headers;
    EXPECT_EQ(zipped.body.substr(0, 2), "\x1f\x8b");

    const RawReply chinese = rawGet(tavo.service.baseUrl() + "/x/space/myinfo", lines);
    EXPECT_NE(chinese.headers.find("charset=GBK\r\n"), std::string::npos) << chinese.headers;
    EXPECT_NE(chinese.body.find("\"sex\":\"\xB1\xA3\xC3\xDC\""), std::string::npos);  // 保密 in GBK
}

// As a browser without scripts goes: the login page, its form's button, then the redirects
// through the API host and the partner site to the API address, with a cookie engine and every
// name pinned to the stand-in's one port. Each site is told apart by its Host; the API address
// gets the login, and none of the cookies meant for another path, for the profile host alone or
// for the partner site.
TEST(StandIn, LoginPagesSetTheLoginAndLeadToTheApiAddress)
{
    TestService tavo;
    const int port = tavo.service.port();
    const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> easy(curl_easy_init(), &curl_easy_cleanup);
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> pins(nullptr, &curl_slist_free_all);
    for (const std::string& host : LoginSite::hostNames())
        pins.reset(curl_slist_append(pins.release(), (host + ":" + std::to_string(port) + ":127.0.0.1").c_str()));
    const std::string caFile = testsupport::certificateFile("ca.pem");
    const std::string loginUrl = LoginSite::loginUrl(port);
    std::string body;
    curl_easy_setopt(easy.get(), CURLOPT_RESOLVE, pins.get());
    curl_easy_setopt(easy.get(), CURLOPT_CAINFO, caFile.c_str());
    curl_easy_setopt(easy.get(), CURLOPT_COOKIEFILE, "");  // the cookie engine, nothing read
    curl_easy_setopt(easy.get(), CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, &appendTo);
    curl_easy_setopt(easy.get(), CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(easy.get(), CURLOPT_URL, loginUrl.c_str());
    ASSERT_EQ(curl_easy_perform(easy.get()), CURLE_OK);
    EXPECT_NE(body.find("<form method=\"post\" action=\"/login\">"), std::string::npos) << body;

    body.clear();
    curl_easy_setopt(easy.get(), CURLOPT_POSTFIELDS, "");
    ASSERT_EQ(curl_easy_perform(easy.get()), CURLE_OK);
    EXPECT_NE(body.find("\"code\":0"), std::string::npos) << body;

    std::vector<std::string> visited;
    for (const RecordedRequest& request : tavo.service.requests())
        visited.push_back(request.method + " " + request.header("Host") + request.path);
    const std::string suffix = ":" + std::to_string(port);
    EXPECT_EQ(visited, (std::vector<std::string>{"GET space.tavo.com" + suffix + "/login",
                                                 "POST space.tavo.com" + suffix + "/login",
                                                 "GET api.tavo.com" + suffix + "/x/passport/sso",
                                                 "GET www.shoptavo.com" + suffix + "/sso",
                                                 "GET api.tavo.com" + suffix + "/x/relation/tags"}));
    std::set<std::string> sent;
    for (const auto& [name, value] : standin::cookieValues(tavo.service.requests().back().header("Cookie")))
        sent.insert(name + "=" + value);
    const SampleData sample = SampleData::standard();
    EXPECT_EQ(sent, (std::set<std::string>{"DedeUserID=" + sample.userId, "tavo_session=" + sample.sessionToken,
                                           "tavo_jct=" + sample.csrfToken, "sid=" + sample.sid,
                                           "relation_view=list", "api_ticket=fake0ticket"}));
}

}  // namespace
