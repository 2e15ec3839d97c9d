/*
 * Leads a browser through a chain of redirects that ends on an API address with a known set of
 * cookies. answer() chooses the reply by host, path and method: the form, the login it posts, then
 * the API host's hop and the partner's, each redirect naming the next address. The caller's port
 * goes into those addresses. The login values copied at construction are the only state, so a step
 * can be requested on its own.
 */
#include "LoginSite.h"

using namespace standin;

namespace {

constexpr const char* loginPath = "/login";
constexpr const char* apiHopPath = "/x/passport/sso";
constexpr const char* partnerHopPath = "/sso";
constexpr const char* landingPath = "/x/relation/tags";

// A login kept for half a year, as the service keeps it.
const std::string lasting = "; Max-Age=15552000";
const std::string serviceWide = "; Domain=tavo.com; Path=/";

// The stand-in knows one user, so the page logs in at once; the button is there for a browser
// without scripts.
constexpr const char* loginHtml = R"(<!DOCTYPE html>
<html lang="zh-CN"><head><meta charset="utf-8"><title>登录 - Tavo</title></head>
<body><form method="post" action="/login"><button type="submit">以演示用户登录</button></form>
<script>document.forms[0].submit();</script></body></html>
)";

std::string siteUrl(const std::string& host, int port)
{
    return "https://" + host + ":" + std::to_string(port);
}

}  // namespace

const std::string LoginSite::apiHost = "api.tavo.com";
const std::string LoginSite::profileHost = "space.tavo.com";
const std::string LoginSite::partnerHost = "www.shoptavo.com";

LoginSite::LoginSite(const SampleData& data)
    : userId_(data.userId), sessionToken_(data.sessionToken), csrfToken_(data.csrfToken), sid_(data.sid)
{
}

std::optional<Reply> LoginSite::answer(const std::string& method, const std::string& host, const std::string& path,
                                       int port) const
{
    const bool get = method == "GET";
    // The host is compared as given, so it must come in lower case and without its port. Here and
    // on the partner's host an unknown path ends in 404 instead of falling through to the API.
    if (host == profileHost) {
        if (path == loginPath)
            return get ? loginPage() : logIn(port);
        return htmlPage(404);
    }
    if (host == partnerHost)
        return get && path == partnerHopPath ? partnerHop(port) : htmlPage(404);
    if (get && path == apiHopPath)
        return apiHop(port);
    return std::nullopt;
}

std::string LoginSite::loginUrl(int port)
{
    return siteUrl(profileHost, port) + loginPath;
}

std::string LoginSite::apiBase(int port)
{
    return siteUrl(apiHost, port);
}

std::vector<std::string> LoginSite::hostNames()
{
    return {apiHost, profileHost, partnerHost};
}

Reply LoginSite::loginPage() const
{
    Reply reply;
    reply.contentType = htmlType;
    reply.body = loginHtml;
    reply.setCookies = {"space_lang=zh-CN; Path=/" + lasting};
    return reply;
}

Reply LoginSite::logIn(int port) const
{
    Reply reply = redirect(siteUrl(apiHost, port) + apiHopPath);
    // At /x/relation/tags a browser sends relation_view first, for its longer path, then the four
    // service-wide cookies and api_ticket; account_tab fails on its path and space_theme on its
    // host.
    reply.setCookies = {
        "DedeUserID=" + userId_ + serviceWide + lasting,
        "tavo_session=" + sessionToken_ + serviceWide + lasting + "; HttpOnly; Secure",
        // Read by the pages' scripts, which repeat it in their forms.
        "tavo_jct=" + csrfToken_ + serviceWide + lasting,
        "sid=" + sid_ + serviceWide + lasting + "; HttpOnly",
        "relation_view=list; Domain=tavo.com; Path=/x/relation" + lasting,
        "account_tab=security; Domain=tavo.com; Path=/account" + lasting,
        "space_theme=light; Path=/" + lasting + "; Secure",
    };
    return reply;
}

Reply LoginSite::apiHop(int port) const
{
    Reply reply = redirect(siteUrl(partnerHost, port) + partnerHopPath);
    reply.setCookies = {"api_ticket=fake0ticket; Path=/" + lasting + "; HttpOnly; Secure"};
    return reply;
}

Reply LoginSite::partnerHop(int port) const
{
    Reply reply = redirect(siteUrl(apiHost, port) + landingPath);
    reply.setCookies = {
        "DedeUserID=7; Path=/" + lasting,
        "tavo_session=fake0partner; Domain=shoptavo.com; Path=/" + lasting + "; HttpOnly; Secure",
    };
    return reply;
}
