#include "HttpsTransport.h"

#include "ServiceError.h"
#include "WebAddress.h"

#include <curl/curl.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <memory>

namespace {

constexpr long maxRedirects = 5;
constexpr const char* webProtocols = "http,https";

struct EasyCleanup {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct ListFree {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using EasyHandle = std::unique_ptr<CURL, EasyCleanup>;
using HeaderList = std::unique_ptr<curl_slist, ListFree>;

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

CURLcode useTrustStore(CURL*, void* sslContext, void* store)
{
    SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(sslContext), static_cast<X509_STORE*>(store));
    return CURLE_OK;
}

// A line break or NUL in a header value would let outside text add headers of its own, and no
// control character belongs in the values sent (the cookie, a referer).
void requireNoControlCharacter(const std::string& header)
{
    const auto isControl = [](unsigned char c) { return c < 0x20 || c == 0x7F; };
    if (std::any_of(header.begin(), header.end(), isControl))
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

X509_STORE* HttpsTransport::trustStore() const
{
    std::call_once(trustLoaded_, [this] { trust_ = std::make_unique<TrustStore>(extraCaFile_); });
    return trust_->get();
}

HttpReply HttpsTransport::perform(const HttpRequest& request) const
{
    const HeaderList headers = headerList(request.headers);
    const EasyHandle easy(curl_easy_init());
    if (!easy)
        throw ServiceError("cannot start the HTTPS client");
    CURL* h = easy.get();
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
    // The shared store replaces libcurl's own reading of the bundle on every handshake.
    set(h, CURLOPT_CAINFO, static_cast<const char*>(nullptr));
    set(h, CURLOPT_CAPATH, static_cast<const char*>(nullptr));
    set(h, CURLOPT_SSL_CTX_FUNCTION, &useTrustStore);
    set(h, CURLOPT_SSL_CTX_DATA, static_cast<void*>(trustStore()));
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
        throw ServiceError("the reply is larger than " + std::to_string(maxBodyBytes_) + " bytes");
    if (result != CURLE_OK)
        throw ServiceError(std::string("request failed: ")
                           + (errorText[0] ? errorText : curl_easy_strerror(result)));

    HttpReply reply;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &reply.status);
    const char* contentType = nullptr;
    curl_easy_getinfo(h, CURLINFO_CONTENT_TYPE, &contentType);
    reply.contentType = contentType ? contentType : "";
    reply.body = std::move(sink.body);
    return reply;
}
