/*
 * Turns each service call into an HttpRequest, runs it through perform and hands back text, image
 * bytes or, for the unfollow, nothing but a normal return. The text fetches share fetchText, which
 * adds the cookie, user-agent and referer, refuses a body past its cap and decodes the rest to
 * UTF-8. The image fetch sends none of those headers and returns the bytes undecoded. The POST
 * leaves the judging of its reply to requireUnfollowAccepted.
 */
#include "ServiceClient.h"

#include "Record.h"
#include "ServiceError.h"
#include "TextDecoding.h"
#include "UnfollowReply.h"
#include "WebAddress.h"

const char* const ServiceClient::userAgent =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/80.0.3987.132 Safari/537.36";

namespace {

const char* const tagsPath = "/x/relation/tags";

// ASCII ranges, not isalnum: the application sets the locale, and in a Latin-1 one the bytes of
// a UTF-8 character would count as letters and go out unencoded.
bool isUnreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
           || c == '_' || c == '~';
}

// Works byte by byte, so a multi-byte character becomes several escapes; a space becomes %20, not
// "+". The loop variable is unsigned because a negative char would index outside `hex`: 0xE4 gives
// 0xE and 0x4, hence %E4.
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

// The reply of an exchange that needs its whole body: one past the cap fails, unread.
HttpReply whole(HttpReply reply, std::size_t cap)
{
    // An over-cap reply arrives with an empty body, so without this check it would pass for an
    // empty answer.
    if (reply.overCap)
        throw ServiceError("the reply is larger than " + std::to_string(cap) + " bytes", "服务的回复过大");
    return reply;
}

// The body decoded by the charset its Content-Type declares.
std::string textOf(const HttpReply& reply)
{
    return decodeToUtf8(reply.body, charsetOf(reply.contentType));
}

}  // namespace

// settings_ is declared before transport_ and so is initialised first; the transport must be built
// from the member, since the parameter has been moved from by then.
ServiceClient::ServiceClient(ServiceSettings settings)
    : settings_(std::move(settings)), transport_(settings_)
{
}

std::string ServiceClient::followReferer(const std::string& userid) const
{
    return settings_.profileBase + "/" + userid + "/fans/follow";
}

std::string ServiceClient::fetchText(const std::string& pathAndQuery, const std::string& cookie,
                                     const std::string& referer, std::size_t cap) const
{
    HttpRequest request;
    request.url = settings_.apiBase + pathAndQuery;
    request.headers = {headerLine("cookie", cookie), std::string("user-agent: ") + userAgent, "referer: " + referer};
    request.maxBodyBytes = cap;
    // The cap is checked before decoding, and the status code is not looked at, so an error page
    // comes back as text like any other.
    return textOf(whole(perform(request), cap));
}

std::string ServiceClient::fetchTags(const std::string& cookie, const std::string& userid) const
{
    return fetchText(std::string(tagsPath) + "?jsonp=jsonp&callback=__jp2", cookie, followReferer(userid),
                     settings_.bodyCaps.groupList);
}

std::string ServiceClient::tagsAddress() const
{
    return settings_.apiBase + tagsPath;
}

std::string ServiceClient::fetchMyInfo(const std::string& cookie, const std::string& userid) const
{
    return fetchText("/x/space/myinfo?jsonp=jsonp&callback=__jp0", cookie, followReferer(userid),
                     settings_.bodyCaps.accountInfo);
}

std::string ServiceClient::fetchTagPage(const std::string& cookie, const std::string& userid, std::int64_t tagid,
                                        int page) const
{
    const std::string query =
        "?tagid=" + std::to_string(tagid) + "&pn=" + std::to_string(page) + "&ps=" + std::to_string(pageSize);
    // The referer says tagid=0 whichever group is asked for; only the query carries the real
    // `tagid`.
    return fetchText("/x/relation/tag" + query, cookie, followReferer(userid) + "?tagid=0", settings_.bodyCaps.page);
}

std::string ServiceClient::fetchImage(const std::string& url) const
{
    requirePlainWebAddress(url);
    HttpRequest request;
    request.url = url;
    // A redirect may lead to another host; as no cookie is set on this request, none goes along.
    request.followRedirects = true;
    request.maxBodyBytes = settings_.bodyCaps.avatar;
    return whole(perform(request), request.maxBodyBytes).body;
}

void ServiceClient::postModify(const std::string& cookie, const std::string& mid, const std::string& csrf,
                               const Abandonment* abandonment) const
{
    // A list of pairs that start with strings becomes a JSON object, here
    // {"entity":"user","entity_id":"<mid>"}, with the id kept as a string. It is percent-encoded
    // below because its quotes and braces cannot stand raw in a form.
    const Record extendContent = {{"entity", "user"}, {"entity_id", mid}};
    HttpRequest request;
    request.url = settings_.apiBase + "/x/relation/modify";
    request.headers = {headerLine("cookie", cookie), std::string("user-agent: ") + userAgent};
    request.formBody = "fid=" + formEncoded(mid) + "&act=2&re_src=11&csrf=" + formEncoded(csrf)
                       + "&extend_content=" + formEncoded(extendContent.dump());
    request.abandonment = abandonment;
    request.maxBodyBytes = settings_.bodyCaps.unfollow;
    // Not passed through whole(): an over-cap reply still has its status, which a plain size error
    // would hide.
    requireUnfollowAccepted(perform(request));
}

HttpReply ServiceClient::perform(const HttpRequest& request) const
{
    // With kept_ null the exchange gets a fresh connection; otherwise the pointed-to connection
    // must still be alive here.
    return kept_ ? transport_.perform(request, *kept_) : transport_.perform(request);
}
