// What the stand-in puts on the wire and into its log, seen through a plain libcurl exchange that
// decodes nothing. The client tests rely on these: a fault that silently did nothing, or a log that
// changed the case of header names, would let them pass without testing anything.
#include "support/TestService.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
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

}  // namespace
