#include "StandInService.h"

#include "GbkText.h"
#include "LoopbackSocket.h"

#include <httplib.h>
#include <nlohmann/json.hpp>
#include <zlib.h>

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QImageWriter>
#include <QPainter>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

namespace {

// Keeps the members in the order they are written, as the service's own replies do.
using Json = nlohmann::ordered_json;

constexpr const char* listenHost = "127.0.0.1";
constexpr const char* jsonType = "application/json; charset=utf-8";
constexpr const char* jsonpType = "application/javascript; charset=utf-8";
constexpr const char* htmlType = "text/html; charset=utf-8";
// Like a real service, it keeps a connection open for the requests that follow on it.
constexpr time_t keepAliveSeconds = 5;
constexpr std::size_t keepAliveRequests = 1000;
constexpr int maxPageSize = 50;
constexpr int found = 302;
constexpr std::int64_t firstFollowTime = 1600000000;

struct Refusal {
    int code;
    const char* message;
};
constexpr Refusal notLoggedIn{-101, "账号未登录"};
constexpr Refusal badCsrf{-111, "csrf 校验失败"};
constexpr Refusal badRequest{-400, "请求错误"};
constexpr Refusal noSuchGroup{-404, "分组不存在"};
constexpr Refusal noSuchAccount{-404, "用户不存在"};

// httplib puts these into the request's headers itself; they never crossed the wire.
const std::set<std::string> serverAddedHeaders = {"REMOTE_ADDR", "REMOTE_PORT", "LOCAL_ADDR", "LOCAL_PORT"};

const std::map<std::string, std::string> avatarTypes = {
    {"png", "image/png"}, {"jpg", "image/jpeg"}, {"jpeg", "image/jpeg"}, {"webp", "image/webp"}};

struct Reply {
    int status = 200;
    std::string contentType;
    std::string body;
    std::string contentEncoding;
    std::string location;
};

Reply jsonReply(const Json& json)
{
    return {200, jsonType, json.dump(), {}, {}};
}

Reply envelope(const Json& data)
{
    return jsonReply(Json{{"code", 0}, {"message", "0"}, {"ttl", 1}, {"data", data}});
}

Reply accepted()
{
    return jsonReply(Json{{"code", 0}, {"message", "0"}, {"ttl", 1}});
}

Reply refused(const Refusal& refusal)
{
    return jsonReply(Json{{"code", refusal.code}, {"message", refusal.message}, {"ttl", 1}});
}

std::string statusText(int status)
{
    static const std::map<int, const char*> texts = {
        {302, "Found"}, {400, "Bad Request"}, {403, "Forbidden"}, {404, "Not Found"}, {412, "Precondition Failed"},
        {429, "Too Many Requests"}, {500, "Internal Server Error"}, {502, "Bad Gateway"}, {503, "Service Unavailable"}};
    const auto it = texts.find(status);
    return it == texts.end() ? "Error" : it->second;
}

Reply htmlPage(int status)
{
    const std::string title = std::to_string(status) + " " + statusText(status);
    return {status, htmlType, "<html><head><title>" + title + "</title></head><body><h1>" + title + "</h1></body></html>",
            {}, {}};
}

std::optional<std::int64_t> integerOf(const std::string& text)
{
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

// A positive query number, `fallback` when the query lacks it.
std::optional<std::int64_t> positiveParam(const httplib::Request& req, const char* name, std::int64_t fallback)
{
    if (!req.has_param(name))
        return fallback;
    const auto value = integerOf(req.get_param_value(name));
    return value && *value > 0 ? value : std::nullopt;
}

std::string trimmed(const std::string& text)
{
    const auto begin = text.find_first_not_of(' ');
    return begin == std::string::npos ? std::string() : text.substr(begin, text.find_last_not_of(' ') - begin + 1);
}

std::map<std::string, std::string> cookieValues(const std::string& cookie)
{
    std::map<std::string, std::string> values;
    std::size_t start = 0;
    while (start <= cookie.size()) {
        const auto end = std::min(cookie.find(';', start), cookie.size());
        const std::string pair = trimmed(cookie.substr(start, end - start));
        const auto equals = pair.find('=');
        if (equals != std::string::npos)
            values.emplace(pair.substr(0, equals), pair.substr(equals + 1));
        start = end + 1;
    }
    return values;
}

std::string valueOr(const std::map<std::string, std::string>& values, const std::string& key)
{
    const auto it = values.find(key);
    return it == values.end() ? std::string() : it->second;
}

bool validCallback(const std::string& name)
{
    return !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '_' || c == '$' || c == '.';
    });
}

std::string withCharset(const std::string& contentType, const std::string& charset)
{
    return trimmed(contentType.substr(0, contentType.find(';'))) + "; charset=" + charset;
}

std::string gzipped(const std::string& data)
{
    constexpr int gzipWindowBits = 15 + 16;  // 16 asks zlib for the gzip wrapper
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, gzipWindowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("cannot start gzip");
    std::string out(deflateBound(&stream, data.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    if (result != Z_STREAM_END)
        throw std::runtime_error("gzip failed");
    return out;
}

// A small non-square picture, so that a viewer's stretching shows; one per served format.
std::map<std::string, std::string> makeAvatars()
{
    constexpr int width = 64, height = 48;
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(0x2e, 0x86, 0xc1));
    QPainter painter(&image);
    painter.fillRect(0, 0, width / 2, height / 2, QColor(0xf3, 0x9c, 0x12));
    painter.end();

    std::map<std::string, std::string> avatars;
    for (const char* format : {"png", "jpg", "webp"}) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, format);
        if (!writer.write(image))
            throw std::runtime_error(std::string("cannot write a ") + format + " picture: "
                                     + writer.errorString().toStdString());
        avatars[format] = bytes.toStdString();
    }
    avatars["jpeg"] = avatars["jpg"];
    return avatars;
}

bool sameHeaderName(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

struct FaultState {
    Fault fault;
    int seen = 0;
};

// The number of the connection that the serving thread is handling now.
thread_local std::uint64_t servedConnection = 0;

// httplib's own pool, numbering each accepted connection: a connection is one task, and all its
// requests are served inside that task on one thread.
class CountingPool : public httplib::TaskQueue {
public:
    void enqueue(std::function<void()> fn) override
    {
        const std::uint64_t number = ++accepted_;
        pool_.enqueue([number, fn = std::move(fn)] {
            servedConnection = number;
            fn();
        });
    }

    void shutdown() override { pool_.shutdown(); }

private:
    std::atomic<std::uint64_t> accepted_{0};
    httplib::ThreadPool pool_{CPPHTTPLIB_THREAD_POOL_COUNT};
};

}  // namespace

std::string RecordedRequest::header(const std::string& name) const
{
    for (const auto& [key, value] : headers)
        if (sameHeaderName(key, name))
            return value;
    return {};
}

bool RecordedRequest::hasHeader(const std::string& name) const
{
    return std::any_of(headers.begin(), headers.end(), [&](const auto& h) { return sameHeaderName(h.first, name); });
}

struct StandInService::Impl {
    using Route = Reply (Impl::*)(const httplib::Request&);

    Impl(SampleData sample, const Certificates& certificates, int requestedPort, std::string urlHost);
    ~Impl();

    void serve(const httplib::Request& req, httplib::Response& res);
    void record(const httplib::Request& req);
    std::optional<Fault> dueFault(const std::string& path);
    bool waitUnlessStopping(std::chrono::milliseconds delay);
    Reply route(const httplib::Request& req);
    Reply faulted(Reply reply, const Fault& fault) const;
    static void send(Reply reply, bool dropMidBody, httplib::Response& res);

    bool loggedIn(const httplib::Request& req) const;
    std::string baseUrl() const;
    std::string faceUrl(const std::string& id, const std::string& format) const;
    Json pageRecord(std::int64_t mid, std::size_t position) const;
    const SampleAccount* account(std::int64_t mid) const;

    Reply tags(const httplib::Request& req);
    Reply myInfo(const httplib::Request& req);
    Reply tagPage(const httplib::Request& req);
    Reply modify(const httplib::Request& req);
    Reply avatar(const httplib::Request& req);

    const std::map<std::string, std::string> avatars;
    httplib::SSLServer server;
    int port = 0;
    const std::string urlHost;
    std::thread thread;

    mutable std::mutex mutex;
    std::condition_variable stopWaiting;
    bool stopping = false;
    SampleData data;
    std::vector<RecordedRequest> log;
    std::map<std::string, FaultState> faults;
    std::string avatarFormat = "png";
};

StandInService::Impl::Impl(SampleData sample, const Certificates& certificates, int requestedPort, std::string host)
    : avatars(makeAvatars()), server(certificates.certFile.c_str(), certificates.keyFile.c_str()),
      urlHost(std::move(host)), data(std::move(sample))
{
    if (!server.is_valid())
        throw std::runtime_error("the stand-in cannot load " + certificates.certFile + " and " + certificates.keyFile);
    prepareSockets();
    server.set_keep_alive_timeout(keepAliveSeconds);
    server.set_keep_alive_max_count(keepAliveRequests);
    server.new_task_queue = [] { return new CountingPool; };  // httplib owns and deletes it
    // Headers and body go out in separate writes; without this, Nagle holds the body back ~40 ms.
    server.set_tcp_nodelay(true);
    const auto handler = [this](const httplib::Request& req, httplib::Response& res) { serve(req, res); };
    server.Get(".*", handler);
    server.Post(".*", handler);
    port = requestedPort == 0 ? server.bind_to_any_port(listenHost)
                              : (server.bind_to_port(listenHost, requestedPort) ? requestedPort : -1);
    if (port <= 0)
        throw std::runtime_error("the stand-in cannot listen on " + std::string(listenHost) + ":"
                                 + std::to_string(requestedPort));
    thread = std::thread([this] { server.listen_after_bind(); });
    // stop() only takes effect once the accept loop runs.
    while (!server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

StandInService::Impl::~Impl()
{
    {
        const std::lock_guard lock(mutex);
        stopping = true;
    }
    stopWaiting.notify_all();
    server.stop();
    thread.join();
}

void StandInService::Impl::serve(const httplib::Request& req, httplib::Response& res)
{
    record(req);
    const std::optional<Fault> fault = dueFault(req.path);
    if (fault && !waitUnlessStopping(fault->delay)) {
        res.status = 503;
        return;
    }
    Reply reply = route(req);
    if (fault)
        reply = faulted(std::move(reply), *fault);
    send(std::move(reply), fault && fault->dropMidBody, res);
}

void StandInService::Impl::record(const httplib::Request& req)
{
    RecordedRequest recorded;
    recorded.method = req.method;
    const auto mark = req.target.find('?');
    recorded.path = req.target.substr(0, mark);
    recorded.query = mark == std::string::npos ? std::string() : req.target.substr(mark + 1);
    for (const auto& [name, value] : req.headers)
        if (serverAddedHeaders.count(name) == 0)
            recorded.headers.emplace_back(name, value);
    recorded.body = req.body;
    recorded.connection = servedConnection;
    const std::lock_guard lock(mutex);
    log.push_back(std::move(recorded));
}

std::optional<Fault> StandInService::Impl::dueFault(const std::string& path)
{
    const std::lock_guard lock(mutex);
    const auto it = faults.find(path);
    if (it == faults.end())
        return std::nullopt;
    FaultState& state = it->second;
    const int number = ++state.seen;
    const Fault& fault = state.fault;
    if (number <= fault.skip || (fault.times >= 0 && number > fault.skip + fault.times))
        return std::nullopt;
    return fault;
}

bool StandInService::Impl::waitUnlessStopping(std::chrono::milliseconds delay)
{
    std::unique_lock lock(mutex);
    return !stopWaiting.wait_for(lock, delay, [this] { return stopping; });
}

Reply StandInService::Impl::route(const httplib::Request& req)
{
    static const std::map<std::string, Route> getRoutes = {
        {"/x/relation/tags", &Impl::tags}, {"/x/space/myinfo", &Impl::myInfo}, {"/x/relation/tag", &Impl::tagPage}};
    static const std::map<std::string, Route> postRoutes = {{"/x/relation/modify", &Impl::modify}};
    static const std::string facePrefix = "/face/";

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

Reply StandInService::Impl::faulted(Reply reply, const Fault& fault) const
{
    if (fault.redirectTo) {
        reply = htmlPage(found);
        reply.location = *fault.redirectTo;
    }
    if (fault.status != 0)
        reply = htmlPage(fault.status);
    if (fault.body)
        reply.body = *fault.body;
    if (fault.contentType)
        reply.contentType = *fault.contentType;
    if (fault.gbk) {
        reply.body = toGbk(reply.body);
        reply.contentType = withCharset(reply.contentType, "GBK");
    }
    if (fault.gzip) {
        reply.body = gzipped(reply.body);
        reply.contentEncoding = "gzip";
    }
    return reply;
}

// Bodies go out through a content provider of fixed length: httplib then sends them as they are,
// never compressing them on its own, and can stop half-way for a dropped connection.
void StandInService::Impl::send(Reply reply, bool dropMidBody, httplib::Response& res)
{
    res.status = reply.status;
    if (!reply.location.empty())
        res.set_header("Location", reply.location);
    if (!reply.contentEncoding.empty())
        res.set_header("Content-Encoding", reply.contentEncoding);
    if (reply.body.empty()) {
        res.set_content(std::string(), reply.contentType);
        return;
    }
    const auto body = std::make_shared<const std::string>(std::move(reply.body));
    const std::size_t sent = dropMidBody ? body->size() / 2 : body->size();
    res.set_content_provider(body->size(), reply.contentType,
                             [body, sent](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                 if (offset >= sent)
                                     return false;  // the rest is never sent: the connection closes
                                 return sink.write(body->data() + offset, sent - offset);
                             });
}

bool StandInService::Impl::loggedIn(const httplib::Request& req) const
{
    const auto cookies = cookieValues(req.get_header_value("Cookie"));
    return valueOr(cookies, "tavo_session") == data.sessionToken && valueOr(cookies, "DedeUserID") == data.userId;
}

std::string StandInService::Impl::baseUrl() const
{
    return urlHost.empty() ? loopbackUrl(port) : "https://" + urlHost + ":" + std::to_string(port);
}

std::string StandInService::Impl::faceUrl(const std::string& id, const std::string& format) const
{
    return baseUrl() + "/face/" + id + "." + format;
}

const SampleAccount* StandInService::Impl::account(std::int64_t mid) const
{
    const auto it = std::find_if(data.accounts.begin(), data.accounts.end(),
                                 [mid](const SampleAccount& a) { return a.mid == mid; });
    return it == data.accounts.end() ? nullptr : &*it;
}

// Nested objects as the service's own records carry them, but no arrays: pages are cut at "[" and "]".
Json StandInService::Impl::pageRecord(std::int64_t mid, std::size_t position) const
{
    const SampleAccount* followed = account(mid);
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
    if (!loggedIn(req))
        return refused(notLoggedIn);
    Json list = Json::array();
    for (const SampleGroup& group : data.groups)
        list.push_back({{"tagid", group.tagid}, {"name", group.name}, {"count", group.members.size()}, {"tip", ""}});
    return envelope(list);
}

Reply StandInService::Impl::myInfo(const httplib::Request& req)
{
    const std::lock_guard lock(mutex);
    if (!loggedIn(req))
        return refused(notLoggedIn);
    const auto mid = integerOf(data.userId);
    // "face" must not be the last member: clients cut its value up to the next `","`.
    return envelope(Json{{"mid", mid ? Json(*mid) : Json(data.userId)},
                         {"name", data.userName},
                         {"sex", "保密"},
                         {"face", faceUrl(data.userId, avatarFormat)},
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
    if (!loggedIn(req))
        return refused(notLoggedIn);
    const auto tagid = integerOf(req.get_param_value("tagid"));
    const auto page = positiveParam(req, "pn", 1);
    const auto size = positiveParam(req, "ps", maxPageSize);
    if (!tagid || !page || !size || *size > maxPageSize)
        return refused(badRequest);
    const auto group = std::find_if(data.groups.begin(), data.groups.end(),
                                    [&](const SampleGroup& g) { return g.tagid == *tagid; });
    if (group == data.groups.end())
        return refused(noSuchGroup);
    Json list = Json::array();
    const auto& members = group->members;
    const auto pageSize = static_cast<std::size_t>(*size);
    if (static_cast<std::uint64_t>(*page - 1) < members.size() / pageSize + 1) {
        const std::size_t first = static_cast<std::size_t>(*page - 1) * pageSize;
        for (std::size_t i = first; i < members.size() && i < first + pageSize; ++i)
            list.push_back(pageRecord(members[i], i));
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
    if (!loggedIn(req))
        return refused(notLoggedIn);
    const std::string csrf = field("csrf");
    if (csrf.empty() || csrf != data.csrfToken
        || csrf != valueOr(cookieValues(req.get_header_value("Cookie")), "tavo_jct"))
        return refused(badCsrf);
    const auto fid = integerOf(field("fid"));
    if (!fid || field("act") != "2")
        return refused(badRequest);
    if (!account(*fid))
        return refused(noSuchAccount);
    for (SampleGroup& group : data.groups)
        group.members.erase(std::remove(group.members.begin(), group.members.end(), *fid), group.members.end());
    return accepted();
}

Reply StandInService::Impl::avatar(const httplib::Request& req)
{
    const auto dot = req.path.rfind('.');
    const std::string format = dot == std::string::npos ? std::string() : req.path.substr(dot + 1);
    const auto type = avatarTypes.find(format);
    if (type == avatarTypes.end())
        return htmlPage(404);
    return {200, type->second, avatars.at(format), {}, {}};
}

StandInService::StandInService(SampleData data, Certificates certificates, int port, std::string urlHost)
    : impl_(std::make_unique<Impl>(std::move(data), certificates, port, std::move(urlHost)))
{
}

StandInService::~StandInService() = default;

int StandInService::port() const
{
    return impl_->port;
}

std::string StandInService::baseUrl() const
{
    return impl_->baseUrl();
}

std::vector<RecordedRequest> StandInService::requests() const
{
    const std::lock_guard lock(impl_->mutex);
    return impl_->log;
}

void StandInService::clearRequests()
{
    const std::lock_guard lock(impl_->mutex);
    impl_->log.clear();
}

void StandInService::setFault(const std::string& path, Fault fault)
{
    const std::lock_guard lock(impl_->mutex);
    impl_->faults[path] = FaultState{std::move(fault), 0};
}

void StandInService::clearFaults()
{
    const std::lock_guard lock(impl_->mutex);
    impl_->faults.clear();
}

void StandInService::setAvatarFormat(const std::string& format)
{
    if (format != "png" && format != "jpg" && format != "webp")
        throw std::invalid_argument("no avatar format \"" + format + "\"");
    const std::lock_guard lock(impl_->mutex);
    impl_->avatarFormat = format;
}

SampleData StandInService::data() const
{
    const std::lock_guard lock(impl_->mutex);
    return impl_->data;
}
