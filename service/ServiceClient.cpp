#include "ServiceClient.h"

#include "Record.h"
#include "Refusal.h"
#include "ServiceError.h"
#include "TextDecoding.h"
#include "UnknownOutcome.h"
#include "WebAddress.h"

const char* const ServiceClient::userAgent =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/80.0.3987.132 Safari/537.36";

namespace {

const char* const tagsPath = "/x/relation/tags";

const char* const unreadableReply = "服务的回复无法识别";

// ASCII ranges, not isalnum: the application sets the locale, and in a Latin-1 one the bytes of
// a UTF-8 character would count as letters and go out unencoded.
bool isUnreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
           || c == '_' || c == '~';
}

std::string formEncoded(const std::string& value)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : value) {
        if (isUnreserved(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0x0F];
        }
    }
    return out;
}

// libcurl drops a header written "name: " with nothing after it; "name;" sends it empty.
std::string headerLine(const std::string& name, const std::string& value)
{
    return value.empty() ? name + ";" : name + ": " + value;
}

// The JSON object of a reply, also when it comes wrapped as a JSONP call NAME({...}).
Record replyObject(const std::string& body)
{
    const auto open = body.find('(');
    const auto brace = body.find('{');
    std::string json = body;
    if (open != std::string::npos && (brace == std::string::npos || open < brace)) {
        const auto close = body.rfind(')');
        if (close == std::string::npos || close < open)
            throw UnknownOutcome("the unfollow reply is no JSON", unreadableReply);
        json = body.substr(open + 1, close - open - 1);
    }
    try {
        return Record::parse(json);
    } catch (const Record::exception&) {
        throw UnknownOutcome("the unfollow reply is no JSON", unreadableReply);
    }
}

// The body decoded by the charset its Content-Type declares.
std::string textOf(const HttpReply& reply)
{
    return decodeToUtf8(reply.body, charsetOf(reply.contentType));
}

// The service's own words for a refusal: the reply's "message" text, if it carries one.
std::string refusalReason(const Record& object)
{
    const auto message = object.is_object() ? object.find("message") : object.end();
    if (message != object.end() && message->is_string() && !message->get<std::string>().empty())
        return message->get<std::string>();
    return "服务拒绝了取消关注";
}

void requireAccepted(const HttpReply& reply)
{
    if (reply.status < 200 || reply.status > 299)
        throw Refusal("the service answered the unfollow with status " + std::to_string(reply.status),
                      "服务回复了错误状态 " + std::to_string(reply.status));
    const Record object = replyObject(textOf(reply));
    const auto code = object.is_object() ? object.find("code") : object.end();
    if (code == object.end() || !code->is_number_integer() || code->get<std::int64_t>() != 0)
        throw Refusal("the service refused the unfollow: " + reply.body.substr(0, 200), refusalReason(object));
}

}  // namespace

ServiceClient::ServiceClient(ServiceSettings settings)
    : settings_(std::move(settings)), transport_(settings_)
{
}

std::string ServiceClient::followReferer(const std::string& userid) const
{
    return settings_.profileBase + "/" + userid + "/fans/follow";
}

std::string ServiceClient::fetchText(const std::string& pathAndQuery, const std::string& cookie,
                                     const std::string& referer) const
{
    HttpRequest request;
    request.url = settings_.apiBase + pathAndQuery;
    request.headers = {headerLine("cookie", cookie), std::string("user-agent: ") + userAgent, "referer: " + referer};
    return textOf(perform(request));
}

std::string ServiceClient::fetchTags(const std::string& cookie, const std::string& userid) const
{
    return fetchText(std::string(tagsPath) + "?jsonp=jsonp&callback=__jp2", cookie, followReferer(userid));
}

std::string ServiceClient::tagsAddress() const
{
    return settings_.apiBase + tagsPath;
}

std::string ServiceClient::fetchMyInfo(const std::string& cookie, const std::string& userid) const
{
    return fetchText("/x/space/myinfo?jsonp=jsonp&callback=__jp0", cookie, followReferer(userid));
}

std::string ServiceClient::fetchTagPage(const std::string& cookie, const std::string& userid, std::int64_t tagid,
                                        int page) const
{
    const std::string query =
        "?tagid=" + std::to_string(tagid) + "&pn=" + std::to_string(page) + "&ps=" + std::to_string(pageSize);
    return fetchText("/x/relation/tag" + query, cookie, followReferer(userid) + "?tagid=0");
}

std::string ServiceClient::fetchImage(const std::string& url) const
{
    requirePlainWebAddress(url);
    HttpRequest request;
    request.url = url;
    request.followRedirects = true;
    return perform(request).body;
}

void ServiceClient::postModify(const std::string& cookie, const std::string& mid, const std::string& csrf,
                               const Abandonment* abandonment) const
{
    const Record extendContent = {{"entity", "user"}, {"entity_id", mid}};
    HttpRequest request;
    request.url = settings_.apiBase + "/x/relation/modify";
    request.headers = {headerLine("cookie", cookie), std::string("user-agent: ") + userAgent};
    request.formBody = "fid=" + formEncoded(mid) + "&act=2&re_src=11&csrf=" + formEncoded(csrf)
                       + "&extend_content=" + formEncoded(extendContent.dump());
    request.abandonment = abandonment;
    requireAccepted(perform(request));
}

HttpReply ServiceClient::perform(const HttpRequest& request) const
{
    return kept_ ? transport_.perform(request, *kept_) : transport_.perform(request);
}
