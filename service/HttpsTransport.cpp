#include "HttpsTransport.h"

#include "ServiceError.h"
#include "WebAddress.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>

namespace {

constexpr long maxRedirects = 5;
constexpr const char* webProtocols = "http,https";

struct ListFree {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, ListFree>;

// Clears an exchange's options from a kept handle when the exchange ends, however it ends, so
// that the handle holds no pointer into the exchange's buffers and the next exchange starts from
// libcurl's defaults; its open connections stay.
struct OptionsReset {
    CURL* handle;
    ~OptionsReset() { curl_easy_reset(handle); }
};

struct BodySink {
    std::string body;
    std::size_t limit;
    bool overflowed = false;
};

std::size_t appendBody(char* data, std::size_t size, std::size_t count, void* userdata)
{
    auto* sink = static_cast<BodySink*>(userdata);
    const std::size_t bytes = size * count;
    if (sink->body.size() + bytes > sink->limit) {
        sink->overflowed = true;
        return 0;
    }
    sink->body.append(data, bytes);
    return bytes;
}

// A line break or NUL in a header value would let outside text add headers of its own, and no
// control character belongs in the values sent (the cookie, a referer): neither C0 and DEL, nor
// C1 (U+0080 to U+009F), which UTF-8 writes as 0xC2 followed by 0x80 to 0x9F.
void requireNoControlCharacter(const std::string& header)
{
    const auto isControl = [](unsigned char c) { return c < 0x20 || c == 0x7F; };
    const auto isC1 = [](unsigned char lead, unsigned char next) { return lead == 0xC2 && next >= 0x80 && next <= 0x9F; };
    if (std::any_of(header.begin(), header.end(), isControl)
        || std::adjacent_find(header.begin(), header.end(), isC1) != header.end())
        throw ServiceError("a header value holds a control character; nothing was sent");
}

// A followed redirect goes to an address the reply names; one carrying a user name or password
// would make libcurl log in there with them, so it is refused before its request is sent.
struct RedirectCheck {
    CURL* handle;
    std::string refusal;
};

int checkFollowedAddress(void* check, char*, char*, int, int)
{
    auto* redirect = static_cast<RedirectCheck*>(check);
    const char* url = nullptr;
    curl_easy_getinfo(redirect->handle, CURLINFO_EFFECTIVE_URL, &url);
    try {
        requirePlainWebAddress(url ? url : "");
    } catch (const std::exception& e) {
        redirect->refusal = e.what();
        return CURL_PREREQFUNC_ABORT;
    }
    return CURL_PREREQFUNC_OK;
}

HeaderList headerList(const std::vector<std::string>& headers)
{
    HeaderList list;
    for (const auto& header : headers) {
        requireNoControlCharacter(header);
        curl_slist* extended = curl_slist_append(list.get(), header.c_str());
        if (!extended)
            throw ServiceError("out of memory building request headers");
        list.release();
        list.reset(extended);
    }
    return list;
}

std::string certificateRefusal(TrustStore::Refusal refusal)
{
    switch (refusal) {
    case TrustStore::Refusal::UnknownAuthority:
        return "服务器证书来自未知的证书颁发机构";
    case TrustStore::Refusal::Expired:
        return "服务器证书已过期";
    case TrustStore::Refusal::Other:
        break;
    }
    return "服务器证书验证失败";
}

// What went wrong on the way, in the user's words.
std::string failureReason(CURLcode result, CURL* handle, const std::string& errorText)
{
    switch (result) {
    case CURLE_OPERATION_TIMEDOUT:
        return "请求超时，服务没有及时回复";
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return "找不到服务器（域名无法解析）";
    case CURLE_COULDNT_CONNECT:
        return "无法连接到服务器";
    case CURLE_PEER_FAILED_VERIFICATION:
        return certificateRefusal(TrustStore::refusal(handle, errorText));
    case CURLE_SSL_CONNECT_ERROR:
        return "无法建立安全连接";
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
        return "连接中断，回复不完整";
    case CURLE_TOO_MANY_REDIRECTS:
        return "服务的转向过多";
    default:
        return std::string("网络请求失败（") + curl_easy_strerror(result) + "）";
    }
}

template <typename T>
void set(CURL* handle, CURLoption option, T value)
{
    if (curl_easy_setopt(handle, option, value) != CURLE_OK)
        throw ServiceError("cannot set up the HTTPS client (option " + std::to_string(option) + ")");
}

}  // namespace

HttpsTransport::HttpsTransport(const ServiceSettings& settings)
    : extraCaFile_(settings.extraCaFile),
      connectTimeout_(settings.connectTimeout),
      totalTimeout_(settings.totalTimeout),
      maxBodyBytes_(settings.maxBodyBytes)
{
}

const TrustStore& HttpsTransport::trustStore() const
{
    std::call_once(trustLoaded_, [this] { trust_ = std::make_unique<TrustStore>(extraCaFile_); });
    return *trust_;
}

HttpReply HttpsTransport::perform(const HttpRequest& request) const
{
    HttpsConnection fresh;
    return perform(request, fresh);
}

HttpReply HttpsTransport::perform(const HttpRequest& request, HttpsConnection& connection) const
{
    const HeaderList headers = headerList(request.headers);
    CURL* h = connection.handle();
    const OptionsReset resetAfterwards{h};
    char errorText[CURL_ERROR_SIZE] = "";
    BodySink sink{{}, maxBodyBytes_};

    set(h, CURLOPT_URL, request.url.c_str());
    set(h, CURLOPT_PROTOCOLS_STR, webProtocols);
    set(h, CURLOPT_HTTPHEADER, headers.get());
    set(h, CURLOPT_ACCEPT_ENCODING, "");  // offer and decode every coding libcurl knows
    set(h, CURLOPT_NOSIGNAL, 1L);
    set(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connectTimeout_.count()));
    set(h, CURLOPT_TIMEOUT_MS, static_cast<long>(totalTimeout_.count()));
    set(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxBodyBytes_));
    set(h, CURLOPT_SSL_VERIFYPEER, 1L);
    set(h, CURLOPT_SSL_VERIFYHOST, 2L);
    trustStore().applyTo(h);
    set(h, CURLOPT_WRITEFUNCTION, &appendBody);
    set(h, CURLOPT_WRITEDATA, static_cast<void*>(&sink));
    set(h, CURLOPT_ERRORBUFFER, errorText);
    RedirectCheck redirect{h, {}};
    if (request.followRedirects) {
        set(h, CURLOPT_FOLLOWLOCATION, 1L);
        set(h, CURLOPT_MAXREDIRS, maxRedirects);
        set(h, CURLOPT_REDIR_PROTOCOLS_STR, webProtocols);
        set(h, CURLOPT_PREREQFUNCTION, &checkFollowedAddress);
        set(h, CURLOPT_PREREQDATA, static_cast<void*>(&redirect));
    }
    if (request.formBody) {
        set(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.formBody->size()));
        set(h, CURLOPT_POSTFIELDS, request.formBody->c_str());
    }

    const CURLcode result = curl_easy_perform(h);
    if (!redirect.refusal.empty())
        throw ServiceError("refused to follow a redirect: " + redirect.refusal);
    if (sink.overflowed || result == CURLE_FILESIZE_EXCEEDED)
        throw ServiceError("the reply is larger than " + std::to_string(maxBodyBytes_) + " bytes", "服务的回复过大");
    if (result != CURLE_OK)
        throw ServiceError(std::string("request failed: ") + (errorText[0] ? errorText : curl_easy_strerror(result)),
                           failureReason(result, h, errorText));

    HttpReply reply;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &reply.status);
    const char* contentType = nullptr;
    curl_easy_getinfo(h, CURLINFO_CONTENT_TYPE, &contentType);
    reply.contentType = contentType ? contentType : "";
    reply.body = std::move(sink.body);
    return reply;
}
