/*
 * Runs an HTTPS server on the loopback address in its own thread and passes GET and POST requests
 * alike through one path: record the request, look for a due fault, wait if it asks for that,
 * route, reshape the reply, send. The public methods are called from other threads, so the log,
 * the faults, the users and the flags are shared under one mutex. A condition variable wakes
 * delayed or held replies when the service stops, and held ones on release.
 */
#include "StandInServiceImpl.h"

#include "GbkText.h"
#include "LoopbackSocket.h"
#include "RequestText.h"
#include "SamplePictures.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>

using namespace standin;

namespace {

constexpr const char* listenHost = "127.0.0.1";
// Like a real service, it keeps a connection open for the requests that follow on it.
constexpr time_t keepAliveSeconds = 5;
constexpr std::size_t keepAliveRequests = 1000;
// A held reply goes after this even unreleased, so that a test that never lets it go ends.
constexpr std::chrono::seconds longestHold{60};

// httplib puts these into the request's headers itself; they never crossed the wire.
const std::set<std::string> serverAddedHeaders = {"REMOTE_ADDR", "REMOTE_PORT", "LOCAL_ADDR", "LOCAL_PORT"};

// The number of the connection that the serving thread is handling now.
thread_local std::uint64_t servedConnection = 0;

// httplib's own pool, numbering each accepted connection: a connection is one task, and all its
// requests are served inside that task on one thread.
class CountingPool : public httplib::TaskQueue {
public:
    void enqueue(std::function<void()> fn) override
    {
        // Numbered when the connection is queued, not when a thread takes it up, so the numbers
        // follow the order of acceptance and start at 1.
        const std::uint64_t number = ++accepted_;
        pool_.enqueue([number, fn = std::move(fn)] {
            // Set before the task runs, since record() reads it on this same thread; a pool thread
            // that takes another connection overwrites it.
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

// The sample is moved into the user list only in the body, after loginSite has been built from it.
// It becomes the first user, which data() without an id relies on.
StandInService::Impl::Impl(SampleData sample, const Certificates& certificates, int requestedPort, std::string host)
    : avatars(samplePictures()), loginSite(sample), server(certificates.certFile.c_str(), certificates.keyFile.c_str()),
      urlHost(std::move(host))
{
    users.push_back(std::move(sample));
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
    // Both ways of binding give -1 on failure, so one check below covers them. With port 0 the
    // system picks the port, and the number it chose is kept for port().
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

// The order matters: waiting replies are woken before the server is stopped, because the join
// waits for the server to finish and a held reply could otherwise delay it by up to longestHold.
StandInService::Impl::~Impl()
{
    {
        // Changing the flag under the mutex keeps a waiter from missing the wake-up between
        // testing its condition and going to sleep.
        const std::lock_guard lock(mutex);
        stopping = true;
    }
    stopWaiting.notify_all();
    server.stop();
    thread.join();
}

void StandInService::Impl::serve(const httplib::Request& req, httplib::Response& res)
{
    // Recorded before any waiting, so a test can see a request whose reply is still held.
    record(req);
    const std::optional<Fault> fault = dueFault(req.path);
    if (fault && !waitUnlessStopping(*fault)) {
        res.status = 503;
        return;
    }
    // Routing happens even when the fault then replaces the reply, so a change made by the request
    // stays in force although the client sees an error.
    Reply reply = route(req);
    if (fault)
        reply = faulted(std::move(reply), *fault);
    send(std::move(reply), fault && fault->dropMidBody, res);
}

void StandInService::Impl::record(const httplib::Request& req)
{
    RecordedRequest recorded;
    recorded.method = req.method;
    // "/a?b=1" splits into "/a" and "b=1"; without a "?" the path is the whole target and the
    // query is empty.
    const auto mark = req.target.find('?');
    recorded.path = req.target.substr(0, mark);
    recorded.query = mark == std::string::npos ? std::string() : req.target.substr(mark + 1);
    for (const auto& [name, value] : req.headers)
        if (serverAddedHeaders.count(name) == 0)
            recorded.headers.emplace_back(name, value);
    recorded.body = req.body;
    recorded.connection = servedConnection;
    // The record is built before locking, so the mutex is held only for the append.
    const std::lock_guard lock(mutex);
    log.push_back(std::move(recorded));
}

// Counts the request and decides whether the fault applies to it. With skip 1 and times 2, request
// 1 is normal, 2 and 3 get the fault, and 4 onward are normal again. The fault is returned as a
// copy, so a later setFault or clearFaults does not alter a reply already under way.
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

// Returns false only when the service is stopping. Both waits give up the mutex while they sleep,
// so other requests and the public methods can go on.
bool StandInService::Impl::waitUnlessStopping(const Fault& fault)
{
    std::unique_lock lock(mutex);
    // Only a stop cuts the delay short; a release does not, as the condition tests stopping alone.
    if (stopWaiting.wait_for(lock, fault.delay, [this] { return stopping; }))
        return false;
    if (fault.held)
        stopWaiting.wait_for(lock, longestHold, [this] { return stopping || released; });
    return !stopping;
}

// Applies the parts in a fixed order, later ones over earlier ones: a status replaces the whole
// redirect, Location included, while body and contentType override just their own field of
// whatever reply stands by then.
Reply StandInService::Impl::faulted(Reply reply, const Fault& fault) const
{
    if (fault.redirectTo)
        reply = redirect(*fault.redirectTo);
    if (fault.status != 0)
        reply = htmlPage(fault.status);
    if (fault.body)
        reply.body = *fault.body;
    if (fault.contentType)
        reply.contentType = *fault.contentType;
    if (fault.gbk) {
        reply.body = toGbk(reply.body);
        reply.contentType = withCharset(reply.contentType, fault.gbkLabel);
    }
    // Compression comes last because the GBK conversion needs readable text, not gzip bytes.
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
    for (const std::string& cookie : reply.setCookies)
        res.set_header("Set-Cookie", cookie);
    // An empty body has no half to cut, so dropMidBody changes nothing here.
    if (reply.body.empty()) {
        res.set_content(std::string(), reply.contentType);
        return;
    }
    // The provider runs after this function has returned, so the lambda shares ownership of the
    // body.
    const auto body = std::make_shared<const std::string>(std::move(reply.body));
    // The full size is declared either way. For a dropped body of 10 bytes, the first call writes
    // 5, and the next, at offset 5, returns false.
    const std::size_t sent = dropMidBody ? body->size() / 2 : body->size();
    res.set_content_provider(body->size(), reply.contentType,
                             [body, sent](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                 if (offset >= sent)
                                     return false;  // the rest is never sent: the connection closes
                                 return sink.write(body->data() + offset, sent - offset);
                             });
}

StandInService::StandInService(SampleData data, Certificates certificates, int port, std::string urlHost)
    : impl_(std::make_unique<Impl>(std::move(data), certificates, port, std::move(urlHost)))
{
}

// Defined here, where Impl is a complete type, as unique_ptr needs in order to delete it.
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
    // Returns a copy, which later requests do not change.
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
    // Replaces any earlier fault of the path and starts its count from 0.
    impl_->faults[path] = FaultState{std::move(fault), 0};
    impl_->released = false;
}

void StandInService::clearFaults()
{
    const std::lock_guard lock(impl_->mutex);
    // Replies already waiting hold their own copy of the fault and stay held until a release, a
    // stop or the time limit.
    impl_->faults.clear();
}

void StandInService::release()
{
    {
        const std::lock_guard lock(impl_->mutex);
        // One flag serves all paths, so a release frees held replies everywhere, and a setFault
        // for any path ends it.
        impl_->released = true;
    }
    impl_->stopWaiting.notify_all();
}

void StandInService::setAvatarFormat(const std::string& format)
{
    // "jpeg" is refused although samplePictures() has that key.
    if (format != "png" && format != "jpg" && format != "webp")
        throw std::invalid_argument("no avatar format \"" + format + "\"");
    const std::lock_guard lock(impl_->mutex);
    impl_->avatarFormat = format;
}

// The caller must already hold the mutex; locking it here again would deadlock. The reference is
// good only while the lock is held, since addUser can move the list's elements.
SampleData& StandInService::Impl::user(const std::string& userId)
{
    const auto it = std::find_if(users.begin(), users.end(), [&userId](const SampleData& u) { return u.userId == userId; });
    if (it == users.end())
        throw std::invalid_argument("the stand-in knows no user " + userId);
    return *it;
}

void StandInService::addUser(SampleData user)
{
    const std::lock_guard lock(impl_->mutex);
    // User ids must stay unique, because user() stops at the first match.
    if (std::any_of(impl_->users.begin(), impl_->users.end(), [&user](const SampleData& u) { return u.userId == user.userId; }))
        throw std::invalid_argument("the stand-in already knows user " + user.userId);
    impl_->users.push_back(std::move(user));
}

void StandInService::renewLogin(const std::string& userId, std::string sessionToken, std::string csrfToken)
{
    const std::lock_guard lock(impl_->mutex);
    // An unknown id throws before anything is changed.
    SampleData& user = impl_->user(userId);
    user.sessionToken = std::move(sessionToken);
    user.csrfToken = std::move(csrfToken);
}

SampleData StandInService::data() const
{
    const std::lock_guard lock(impl_->mutex);
    return impl_->users.front();
}

SampleData StandInService::data(const std::string& userId) const
{
    const std::lock_guard lock(impl_->mutex);
    return impl_->user(userId);
}
