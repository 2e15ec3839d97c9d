#include "HttpsTransport.h"

#include "CurlOption.h"
#include "Cutting.h"
#include "ServiceError.h"
#include "UnknownOutcome.h"
#include "WebAddress.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <optional>

namespace {

constexpr long maxRedirects = 5;
constexpr const char* webProtocols = "http,https";
// How often a waiting exchange looks whether it has been abandoned.
constexpr int abandonLookMs = 50;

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

// The easy handle joined to its multi handle for one exchange. Leaving it returns the connection
// to the multi handle's cache, or closes it when the exchange ended halfway.
struct MultiAttachment {
    CURLM* multi;
    CURL* easy;
    MultiAttachment(CURLM* m, CURL* e) : multi(m), easy(e)
    {
        if (curl_multi_add_handle(multi, easy) != CURLM_OK)
            throw ServiceError("cannot start an HTTPS exchange");
    }
    ~MultiAttachment() { curl_multi_remove_handle(multi, easy); }
    MultiAttachment(const MultiAttachment&) = delete;
    MultiAttachment& operator=(const MultiAttachment&) = delete;
};

// A form body handed to libcurl through a read callback and no seek callback: libcurl cannot
// rewind it, so a reused connection that dies after the request ends the exchange with an error
// instead of sending the request again on a new connection.
struct UploadSource {
    const std::string& body;
    std::size_t offset = 0;
    bool handedWhole() const { return offset == body.size(); }
};

std::size_t readBody(char* buffer, std::size_t size, std::size_t count, void* userdata)
{
    auto* source = static_cast<UploadSource*>(userdata);
    const std::size_t bytes = std::min(size * count, source->body.size() - source->offset);
    std::memcpy(buffer, source->body.data() + source->offset, bytes);
    source->offset += bytes;
    return bytes;
}

// What the header lines tell beside libcurl's own accounts: the TLS session of the connection
// that answered, taken while the exchange holds it, and the final response's Retry-After.
struct ReplyHeaders {
    CURL* handle;
    SSL* tls = nullptr;
    std::string retryAfter;
};

// `lowerPrefix` in lower case; HTTP/1.1 names headers in any case, HTTP/2 in lower case.
bool startsWithNoCase(const std::string& line, const std::string& lowerPrefix)
{
    return line.size() >= lowerPrefix.size()
           && std::equal(lowerPrefix.begin(), lowerPrefix.end(), line.begin(), [](char prefixChar, char lineChar) {
                  return std::tolower(static_cast<unsigned char>(lineChar)) == prefixChar;
              });
}

std::size_t noteReplyHeader(char* data, std::size_t size, std::size_t count, void* userdata)
{
    auto* reply = static_cast<ReplyHeaders*>(userdata);
    const std::string line(data, size * count);
    static const std::string retryAfter = "retry-after:";
    if (startsWithNoCase(line, "http/"))
        reply->retryAfter.clear();  // a new response begins: an interim one's headers do not count
    else if (startsWithNoCase(line, retryAfter))
        reply->retryAfter = line.substr(retryAfter.size(), line.find_first_of("\r\n") - retryAfter.size());
    curl_tlssessioninfo* session = nullptr;
    if (curl_easy_getinfo(reply->handle, CURLINFO_TLS_SSL_PTR, &session) == CURLE_OK && session
        && session->backend == CURLSSLBACKEND_OPENSSL)
        reply->tls = static_cast<SSL*>(session->internals);
    return size * count;
}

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

void requireSendable(const std::string& header)
{
    if (!isSendableHeaderText(header))
        throw ServiceError("a header value holds a control character or is not UTF-8; nothing was sent");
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

HeaderList stringList(const std::vector<std::string>& lines)
{
    HeaderList list;
    for (const auto& line : lines) {
        curl_slist* extended = curl_slist_append(list.get(), line.c_str());
        if (!extended)
            throw ServiceError("out of memory building a request");
        list.release();
        list.reset(extended);
    }
    return list;
}

HeaderList headerList(const std::vector<std::string>& headers)
{
    std::for_each(headers.begin(), headers.end(), requireSendable);
    return stringList(headers);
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

// What went wrong on the way, in the user's words. `replyStarted`: a status line had come back.
std::string failureReason(CURLcode result, CURL* handle, const std::string& errorText, bool replyStarted)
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
    case CURLE_SEND_FAIL_REWIND:  // the connection ended before the reply, and the body cannot go again
        return replyStarted ? "连接中断，回复不完整" : "连接中断，没有收到回复";
    case CURLE_HTTP2:
        // a GOAWAY or a broken frame: libcurl does not tell whether the service had the request
        return replyStarted ? "HTTP/2 连接出错，回复不完整" : "HTTP/2 连接出错，没有收到回复";
    case CURLE_HTTP2_STREAM:  // the stream reset, by the service or a front on its behalf
        return replyStarted ? "HTTP/2 流被中止，回复不完整" : "HTTP/2 流被中止，没有收到回复";
    case CURLE_UNSUPPORTED_PROTOCOL:  // a reply without a status line, taken for HTTP/0.9
    case CURLE_WEIRD_SERVER_REPLY:
        return "服务的回复无法识别（没有有效的状态行）";
    case CURLE_TOO_MANY_REDIRECTS:
        return "服务的转向过多";
    default:
        return std::string("网络请求失败（") + curl_easy_strerror(result) + "）";
    }
}

// Runs the exchange until it ends, looking between waits whether it has been abandoned. The
// transfer's result, or nothing when it was abandoned; a failing multi handle can only have run
// out of memory.
std::optional<CURLcode> drive(CURLM* multi, const Abandonment* abandonment)
{
    for (;;) {
        int running = 0;
        if (const CURLMcode step = curl_multi_perform(multi, &running); step != CURLM_OK)
            return CURLE_OUT_OF_MEMORY;
        if (running == 0)
            break;
        if (abandonment && abandonment->due())
            return std::nullopt;
        if (const CURLMcode waited = curl_multi_poll(multi, nullptr, 0, abandonLookMs, nullptr); waited != CURLM_OK)
            return CURLE_OUT_OF_MEMORY;
    }
    int left = 0;
    while (const CURLMsg* message = curl_multi_info_read(multi, &left))
        if (message->msg == CURLMSG_DONE)
            return message->data.result;
    return CURLE_OUT_OF_MEMORY;
}

// An HTTP/1.x connection left open is checked before it carries the next request; HTTP/2 binds
// each reply to its request and may send frames of its own at any time.
void watchKeptConnection(HttpsConnection& connection, SSL* tls)
{
    curl_socket_t socket = CURL_SOCKET_BAD;
    long version = CURL_HTTP_VERSION_NONE;
    CURL* h = connection.handle();
    if (curl_easy_getinfo(h, CURLINFO_ACTIVESOCKET, &socket) == CURLE_OK && socket != CURL_SOCKET_BAD
        && curl_easy_getinfo(h, CURLINFO_HTTP_VERSION, &version) == CURLE_OK
        && (version == CURL_HTTP_VERSION_1_0 || version == CURL_HTTP_VERSION_1_1))
        connection.watch(socket, tls);
}

}  // namespace

HttpsTransport::HttpsTransport(const ServiceSettings& settings)
    : extraCaFile_(settings.extraCaFile),
      pinnedHosts_(settings.pinnedHosts),
      connectTimeout_(settings.connectTimeout),
      totalTimeout_(settings.totalTimeout)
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
    const HeaderList pins = stringList(pinnedHosts_);
    connection.keepInStep();
    CURL* h = connection.handle();
    const OptionsReset resetAfterwards{h};
    char errorText[CURL_ERROR_SIZE] = "";
    BodySink sink{{}, request.maxBodyBytes};
    ReplyHeaders replyHeaders{h, nullptr, {}};

    setOption(h, CURLOPT_URL, request.url.c_str());
    setOption(h, CURLOPT_PROTOCOLS_STR, webProtocols);
    setOption(h, CURLOPT_HTTPHEADER, headers.get());
    if (pins)
        setOption(h, CURLOPT_RESOLVE, pins.get());
    setOption(h, CURLOPT_ACCEPT_ENCODING, "");  // offer and decode every coding libcurl knows
    setOption(h, CURLOPT_NOSIGNAL, 1L);
    // An exchange given up while the host name is being resolved leaves the resolver's thread to
    // finish on its own: libcurl would otherwise wait for it, as long as the system's resolver
    // takes, when the exchange ends.
    setOption(h, CURLOPT_QUICK_EXIT, 1L);
    setOption(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connectTimeout_.count()));
    setOption(h, CURLOPT_TIMEOUT_MS, static_cast<long>(totalTimeout_.count()));
    setOption(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxBodyBytes));
    setOption(h, CURLOPT_SSL_VERIFYPEER, 1L);
    setOption(h, CURLOPT_SSL_VERIFYHOST, 2L);
    trustStore().applyTo(h);
    setOption(h, CURLOPT_WRITEFUNCTION, &appendBody);
    setOption(h, CURLOPT_WRITEDATA, static_cast<void*>(&sink));
    setOption(h, CURLOPT_HEADERFUNCTION, &noteReplyHeader);
    setOption(h, CURLOPT_HEADERDATA, static_cast<void*>(&replyHeaders));
    setOption(h, CURLOPT_ERRORBUFFER, errorText);
    RedirectCheck redirect{h, {}};
    if (request.followRedirects) {
        setOption(h, CURLOPT_FOLLOWLOCATION, 1L);
        setOption(h, CURLOPT_MAXREDIRS, maxRedirects);
        setOption(h, CURLOPT_REDIR_PROTOCOLS_STR, webProtocols);
        setOption(h, CURLOPT_PREREQFUNCTION, &checkFollowedAddress);
        setOption(h, CURLOPT_PREREQDATA, static_cast<void*>(&redirect));
    }
    static const std::string noBody;
    UploadSource upload{request.formBody ? *request.formBody : noBody};
    if (request.formBody) {
        setOption(h, CURLOPT_POST, 1L);
        setOption(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(upload.body.size()));
        setOption(h, CURLOPT_READFUNCTION, &readBody);
        setOption(h, CURLOPT_READDATA, static_cast<void*>(&upload));
    }

    const MultiAttachment attached(connection.multi(), h);
    // Past this point a POST may have reached the server, and its failures leave its effect unknown.
    const auto fail = [&](const std::string& what, const std::string& reason) {
        if (request.formBody && upload.handedWhole())
            throw UnknownOutcome(what, reason);
        throw ServiceError(what, reason);
    };
    const std::optional<CURLcode> result = drive(connection.multi(), request.abandonment);
    if (!result)
        fail("the exchange was abandoned before its reply", Abandonment::reason);
    if (!redirect.refusal.empty())
        throw ServiceError("refused to follow a redirect: " + redirect.refusal);
    const bool overCap = sink.overflowed || *result == CURLE_FILESIZE_EXCEEDED;
    if (*result != CURLE_OK && !overCap) {
        long status = 0;
        curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
        fail(std::string("request failed: ") + (errorText[0] ? errorText : curl_easy_strerror(*result)),
             failureReason(*result, h, errorText, status != 0));
    }

    HttpReply reply;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &reply.status);
    const char* contentType = nullptr;
    curl_easy_getinfo(h, CURLINFO_CONTENT_TYPE, &contentType);
    reply.contentType = contentType ? contentType : "";
    reply.retryAfter = std::move(replyHeaders.retryAfter);
    reply.overCap = overCap;
    if (overCap)
        return reply;
    reply.body = std::move(sink.body);
    watchKeptConnection(connection, replyHeaders.tls);
    return reply;
}
