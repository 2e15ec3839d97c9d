#include "StandInServiceImpl.h"

#include "LoopbackSocket.h"
#include "RequestText.h"
#include "SamplePictures.h"

#include <algorithm>

using namespace standin;

namespace {

constexpr int maxPageSize = 50;
constexpr std::int64_t firstFollowTime = 1600000000;

constexpr Refusal notLoggedIn{-101, "账号未登录"};
constexpr Refusal badCsrf{-111, "csrf 校验失败"};
constexpr Refusal badRequest{-400, "请求错误"};
constexpr Refusal noSuchGroup{-404, "分组不存在"};
constexpr Refusal noSuchAccount{-404, "用户不存在"};

// A positive query number, `fallback` when the query lacks it.
std::optional<std::int64_t> positiveParam(const httplib::Request& req, const char* name, std::int64_t fallback)
{
    if (!req.has_param(name))
        return fallback;
    const auto value = integerOf(req.get_param_value(name));
    return value && *value > 0 ? value : std::nullopt;
}

}  // namespace

Reply StandInService::Impl::route(const httplib::Request& req)
{
    static const std::map<std::string, Route> getRoutes = {
        {"/x/relation/tags", &Impl::tags}, {"/x/space/myinfo", &Impl::myInfo}, {"/x/relation/tag", &Impl::tagPage}};
    static const std::map<std::string, Route> postRoutes = {{"/x/relation/modify", &Impl::modify}};
    static const std::string facePrefix = "/face/";

    const std::string host = hostName(req.get_header_value("Host"));
    if (std::optional<Reply> page = loginSite.answer(req.method, host, req.path, port))
        return std::move(*page);
    const bool isGet = req.method == "GET";
    if (isGet && req.path.compare(0, facePrefix.size(), facePrefix) == 0)
        return avatar(req);
    const auto& routes = isGet ? getRoutes : postRoutes;
    const auto it = routes.find(req.path);
    if (it == routes.end())
        return htmlPage(404);
    Reply reply = (this->*(it->second))(req);
    const std::string callback = req.get_param_value("callback");
    if (isGet && validCallback(callback)) {
        reply.body = callback + "(" + reply.body + ")";
        reply.contentType = jsonpType;
    }
    return reply;
}

SampleData* StandInService::Impl::sessionUser(const httplib::Request& req)
{
    const auto cookies = cookieValues(req.get_header_value("Cookie"));
    const auto user = std::find_if(users.begin(), users.end(), [&cookies](const SampleData& u) {
        return valueOr(cookies, "tavo_session") == u.sessionToken && valueOr(cookies, "DedeUserID") == u.userId;
    });
    return user == users.end() ? nullptr : &*user;
}

std::string StandInService::Impl::baseUrl() const
{
    return urlHost.empty() ? loopbackUrl(port) : "https://" + urlHost + ":" + std::to_string(port);
}

std::string StandInService::Impl::faceUrl(const std::string& id, const std::string& format) const
{
    return baseUrl() + "/face/" + id + "." + format;
}

const SampleAccount* StandInService::Impl::account(const SampleData& user, std::int64_t mid)
{
    const auto it = std::find_if(user.accounts.begin(), user.accounts.end(),
                                 [mid](const SampleAccount& a) { return a.mid == mid; });
    return it == user.accounts.end() ? nullptr : &*it;
}

// Nested objects as the service's own records carry them, but no arrays: pages are cut at "[" and "]".
Json StandInService::Impl::pageRecord(const SampleData& user, std::int64_t mid, std::size_t position) const
{
    const SampleAccount* followed = account(user, mid);
    return Json{{"mid", mid},
                {"attribute", 2},
                {"mtime", firstFollowTime + static_cast<std::int64_t>(position)},
                {"tag", nullptr},
                {"special", 0},
                {"uname", followed ? followed->uname : std::string()},
                {"face", faceUrl(std::to_string(mid), "jpg")},
                {"sign", followed ? followed->sign : std::string()},
                {"official_verify", {{"type", -1}, {"desc", ""}}},
                {"vip", {{"vipType", 0}, {"vipStatus", 0}}}};
}

Reply StandInService::Impl::tags(const httplib::Request& req)
{
    const std::lock_guard lock(mutex);
    const SampleData* user = sessionUser(req);
    if (!user)
        return refused(notLoggedIn);
    Json list = Json::array();
    for (const SampleGroup& group : user->groups)
        list.push_back({{"tagid", group.tagid}, {"name", group.name}, {"count", group.members.size()}, {"tip", ""}});
    return envelope(list);
}

Reply StandInService::Impl::myInfo(const httplib::Request& req)
{
    const std::lock_guard lock(mutex);
    const SampleData* user = sessionUser(req);
    if (!user)
        return refused(notLoggedIn);
    const auto mid = integerOf(user->userId);
    // "face" must not be the last member: clients cut its value up to the next `","`.
    return envelope(Json{{"mid", mid ? Json(*mid) : Json(user->userId)},
                         {"name", user->userName},
                         {"sex", "保密"},
                         {"face", faceUrl(user->userId, avatarFormat)},
                         {"sign", "这是一个演示账号"},
                         {"rank", 10000},
                         {"level", 6},
                         {"jointime", 0},
                         {"moral", 70},
                         {"silence", 0},
                         {"email_status", 1},
                         {"tel_status", 1},
                         {"identification", 1},
                         {"vip", {{"type", 0}, {"status", 0}}},
                         {"birthday", 946656000},
                         {"is_tourist", 0}});
}

Reply StandInService::Impl::tagPage(const httplib::Request& req)
{
    const std::lock_guard lock(mutex);
    const SampleData* user = sessionUser(req);
    if (!user)
        return refused(notLoggedIn);
    const auto tagid = integerOf(req.get_param_value("tagid"));
    const auto page = positiveParam(req, "pn", 1);
    const auto size = positiveParam(req, "ps", maxPageSize);
    if (!tagid || !page || !size || *size > maxPageSize)
        return refused(badRequest);
    const auto group = std::find_if(user->groups.begin(), user->groups.end(),
                                    [&](const SampleGroup& g) { return g.tagid == *tagid; });
    if (group == user->groups.end())
        return refused(noSuchGroup);
    Json list = Json::array();
    const auto& members = group->members;
    const auto pageSize = static_cast<std::size_t>(*size);
    if (static_cast<std::uint64_t>(*page - 1) < members.size() / pageSize + 1) {
        const std::size_t first = static_cast<std::size_t>(*page - 1) * pageSize;
        for (std::size_t i = first; i < members.size() && i < first + pageSize; ++i)
            list.push_back(pageRecord(*user, members[i], i));
    }
    return envelope(list);
}

Reply StandInService::Impl::modify(const httplib::Request& req)
{
    httplib::Params form;
    httplib::detail::parse_query_text(req.body, form);
    const auto field = [&form](const char* name) {
        const auto it = form.find(name);
        return it == form.end() ? std::string() : it->second;
    };
    const std::lock_guard lock(mutex);
    SampleData* user = sessionUser(req);
    if (!user)
        return refused(notLoggedIn);
    const std::string csrf = field("csrf");
    if (csrf.empty() || csrf != user->csrfToken
        || csrf != valueOr(cookieValues(req.get_header_value("Cookie")), "tavo_jct"))
        return refused(badCsrf);
    const auto fid = integerOf(field("fid"));
    if (!fid || field("act") != "2")
        return refused(badRequest);
    if (!account(*user, *fid))
        return refused(noSuchAccount);
    for (SampleGroup& group : user->groups)
        group.members.erase(std::remove(group.members.begin(), group.members.end(), *fid), group.members.end());
    return accepted();
}

Reply StandInService::Impl::avatar(const httplib::Request& req)
{
    const auto dot = req.path.rfind('.');
    const std::string format = dot == std::string::npos ? std::string() : req.path.substr(dot + 1);
    const auto type = pictureTypes().find(format);
    if (type == pictureTypes().end())
        return htmlPage(404);
    Reply reply;
    reply.contentType = type->second;
    reply.body = avatars.at(format);
    return reply;
}
