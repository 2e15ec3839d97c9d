#include "WebAddress.h"

#include "ServiceError.h"

#include <curl/curl.h>

#include <memory>

namespace {

struct UrlCleanup {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlCleanup>;

struct TextFree {
    void operator()(char* text) const { curl_free(text); }
};
using CurlText = std::unique_ptr<char, TextFree>;

// The part as libcurl reads it, or nothing when the address lacks it.
CurlText part(CURLU* url, CURLUPart which)
{
    char* text = nullptr;
    if (curl_url_get(url, which, &text, 0) != CURLUE_OK)
        return nullptr;
    return CurlText(text);
}

}  // namespace

void requirePlainWebAddress(const std::string& url)
{
    const UrlHandle parsed(curl_url());
    if (!parsed)
        throw ServiceError("out of memory reading an address");
    if (curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
        throw ServiceError("the address is no absolute address");
    const CurlText scheme = part(parsed.get(), CURLUPART_SCHEME);
    const std::string name = scheme ? scheme.get() : "";
    if (name != "http" && name != "https")
        throw ServiceError("the address is no http or https address");
    for (const CURLUPart login : {CURLUPART_USER, CURLUPART_PASSWORD, CURLUPART_OPTIONS})
        if (part(parsed.get(), login))
            throw ServiceError("the address carries a user name or password");
}
