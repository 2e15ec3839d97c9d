/*
 * Answers HTTP requests over TLS on a loopback port and spoils the reply to one chosen unfollow.
 * One thread accepts connections and gives each a thread of its own, which shakes hands and then
 * reads and answers requests in turn until an answer returns false or a read fails. Those threads
 * share the lists of unfollows sent and applied and the two counters, all under one mutex, and the
 * accessors copy them out. The waiting loops look at stopping_ between short polls, so that the
 * destructor can join every thread.
 */
#include "FaultListener.h"

#include <openssl/ssl.h>

#include <algorithm>
#include <stdexcept>

namespace {

// The longest a loop waits for a socket before it looks at stopping_ again.
constexpr std::chrono::milliseconds pollWait{20};
constexpr std::chrono::seconds readTimeout{5};  // a stalled client must not keep the destructor waiting
constexpr std::size_t maxRequestBytes = 64 * 1024;
constexpr std::chrono::milliseconds dripPause{15};
constexpr std::size_t dripBytes = 16;
constexpr int pageSize = 50;
constexpr const char* jsonType = "application/json; charset=utf-8";

// Content-Length counts bytes, not characters, so the Chinese messages are measured rightly.
// extraHeaders must be whole lines, each ending in CRLF, because the blank line that ends the head
// follows at once.
std::string response(int status, const std::string& body, const std::string& extraHeaders = {})
{
    return "HTTP/1.1 " + std::to_string(status) + (status == 200 ? " OK" : " Error")
           + "\r\nContent-Type: " + jsonType + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n"
           + extraHeaders + "\r\n" + body;
}

// What a front or the service sends with an error status: a page, not the API's JSON.
std::string statusResponse(int status, const std::string& retryAfter)
{
    return response(status, "<html><body>" + std::to_string(status) + "</body></html>",
                    retryAfter.empty() ? std::string() : "Retry-After: " + retryAfter + "\r\n");
}

const std::string accepted = response(200, R"({"code":0,"message":"0","ttl":1})");
const std::string refused = response(200, R"({"code":22104,"message":"并未关注","ttl":1})");
// The status is 200 and the type says JSON; the 504 is mere text in the body, so a client notices
// only when it parses.
const std::string garbled = response(200, "<html>504 Gateway Time-out</html>");
const std::string stray = response(200, R"({"code":22104,"message":"迟到的回复","ttl":1})");

// The value of `name` in a URL-encoded query or form; its digits are all this service reads.
std::string formValue(const std::string& form, const std::string& name)
{
    // The key counts only at the start or after '&'. Looking for fid in "xfid=1&fid=5001" passes
    // over the match at 1 and takes the one at 7, giving "5001". A missing name and an empty value
    // both give an empty string, and nothing is percent-decoded.
    const std::string key = name + "=";
    std::size_t at = 0;
    while ((at = form.find(key, at)) != std::string::npos) {
        if (at == 0 || form[at - 1] == '&') {
            const std::size_t end = form.find('&', at);
            return form.substr(at + key.size(), end == std::string::npos ? std::string::npos : end - at - key.size());
        }
        at += key.size();
    }
    return {};
}

struct SslFree {
    void operator()(SSL* ssl) const { SSL_free(ssl); }
};

}  // namespace

// One parsed request. serve() passes the same object to each read, which overwrites all three
// fields on success.
struct FaultListener::Request {
    std::string method;
    std::string target;  // path and query
    std::string body;

    std::string path() const { return target.substr(0, target.find('?')); }
    std::string query() const
    {
        const std::size_t mark = target.find('?');
        return mark == std::string::npos ? std::string() : target.substr(mark + 1);
    }
};

// One accepted connection: its socket, closed when it goes, and its TLS session.
class FaultListener::Connection {
public:
    Connection(LoopbackSocket socket, SSL_CTX* context) : socket_(std::move(socket)), ssl_(SSL_new(context))
    {
        // The limit is set before the handshake, whose blocking reads do not look at stopping_.
        socket_.limitReads(readTimeout);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Has to succeed before anything is read or written. A session that could not be created also
    // ends here, as the null check comes first.
    bool handshake()
    {
        return ssl_ && SSL_set_fd(ssl_.get(), socket_.forTls()) == 1 && SSL_accept(ssl_.get()) == 1;
    }

    // The next request, or false when the client closed, the listener stops or the request is
    // malformed.
    bool read(Request& request, const std::atomic<bool>& stopping)
    {
        // The buffer is searched before the socket is read: bytes left from the previous call may
        // already hold the whole next head.
        while (buffer_.find("\r\n\r\n") == std::string::npos) {
            if (!fill(stopping) || buffer_.size() > maxRequestBytes)
                return false;
        }
        const std::size_t headEnd = buffer_.find("\r\n\r\n") + 4;
        const std::string head = buffer_.substr(0, headEnd);
        // The first two spaces bound the target: in "GET /x/relation/tags HTTP/1.1" they stand at
        // 3 and 20, which leaves 16 characters between them.
        const std::size_t firstSpace = head.find(' ');
        const std::size_t secondSpace = head.find(' ', firstSpace + 1);
        if (firstSpace == std::string::npos || secondSpace == std::string::npos)
            return false;
        request.method = head.substr(0, firstSpace);
        request.target = head.substr(firstSpace + 1, secondSpace - firstSpace - 1);
        // Header names may come in any case. Lowering goes byte for byte, so a position found in
        // this copy is valid in head too; the 17 below is the length of the searched text, its
        // CRLF included.
        std::string lower = head;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        // Stays 0 for a request without the header, such as a GET, whose body is then empty.
        std::size_t length = 0;
        if (const std::size_t at = lower.find("\r\ncontent-length:"); at != std::string::npos)
            length = std::stoul(head.substr(at + 17));
        while (buffer_.size() < headEnd + length)
            if (!fill(stopping))
                return false;
        request.body = buffer_.substr(headEnd, length);
        // Removes this request alone; bytes after it belong to the next one and stay.
        buffer_.erase(0, headEnd + length);
        return true;
    }

    // Each SSL_write starts a TLS record of its own, which writeTogether() and drip() count on.
    void write(const std::string& bytes) { SSL_write(ssl_.get(), bytes.data(), static_cast<int>(bytes.size())); }

    // Both TLS records leave in one segment, so that the second is waiting when the client has
    // read the first.
    void writeTogether(const std::string& first, const std::string& second)
    {
        socket_.holdWrites(true);
        write(first);
        write(second);
        socket_.holdWrites(false);
    }

    // The accepted reply is 118 bytes, so it goes out as seven pieces of 16 and one of 6, with
    // pauses of at least 120 ms in all. Stopping cuts it short.
    void drip(const std::string& bytes, const std::atomic<bool>& stopping)
    {
        for (std::size_t at = 0; at < bytes.size() && !stopping; at += dripBytes) {
            write(bytes.substr(at, dripBytes));
            std::this_thread::sleep_for(dripPause);
        }
    }

    // Takes effect when the socket closes, so the caller must end the connection afterwards.
    void reset() { socket_.resetOnClose(); }

    void hold(const std::atomic<bool>& stopping)
    {
        while (!stopping) {
            // A further request makes the socket readable just as a close does, hence the second
            // question.
            if (socket_.readable(pollWait) && socket_.peerGone())
                return;  // the client gave up
        }
    }

private:
    bool fill(const std::atomic<bool>& stopping)
    {
        // Bytes already decrypted inside the session do not make the socket readable. After a
        // 10000-byte record, the first read takes 4096 and 5904 are pending; polling the socket
        // for them could wait in vain.
        while (SSL_pending(ssl_.get()) == 0) {
            if (stopping)
                return false;
            if (socket_.readable(pollWait))
                break;
        }
        char chunk[4096];
        const int read = SSL_read(ssl_.get(), chunk, sizeof chunk);
        // A close, an error and a read timeout are treated alike: the connection is over.
        if (read <= 0)
            return false;
        buffer_.append(chunk, static_cast<std::size_t>(read));
        return true;
    }

    // Declared before ssl_, so it is destroyed after it: the session is freed while its socket is
    // still open.
    LoopbackSocket socket_;
    std::unique_ptr<SSL, SslFree> ssl_;
    std::string buffer_;
};

FaultListener::FaultListener(const StandInService::Certificates& certificates, int accounts, Plan plan)
    : tls_(certificates, "the fault listener"), accounts_(accounts), plan_(plan)
{
    // The socket must be listening before the thread starts, as the thread uses it at once.
    listener_ = LoopbackSocket::listening();
    acceptor_ = std::thread([this] { acceptConnections(); });
}

FaultListener::~FaultListener()
{
    stopping_ = true;
    // The acceptor goes first: it alone adds to servers_, so after this join the vector no longer
    // changes while it is walked.
    acceptor_.join();
    for (std::thread& server : servers_)
        server.join();
}

std::string FaultListener::baseUrl() const
{
    return loopbackUrl(listener_.port());
}

std::vector<std::string> FaultListener::sent() const
{
    const std::lock_guard lock(mutex_);
    return sent_;
}

std::vector<std::string> FaultListener::applied() const
{
    const std::lock_guard lock(mutex_);
    return applied_;
}

int FaultListener::requestCount() const
{
    const std::lock_guard lock(mutex_);
    return requests_;
}

int FaultListener::connectionCount() const
{
    const std::lock_guard lock(mutex_);
    return connections_;
}

void FaultListener::acceptConnections()
{
    while (!stopping_) {
        LoopbackSocket socket = listener_.accepted(pollWait);
        if (!socket.valid())
            continue;
        {
            const std::lock_guard lock(mutex_);
            ++connections_;
        }
        // Needs no lock, since no other thread touches servers_ until the acceptor is joined.
        // Finished threads stay in it until the destructor joins them.
        servers_.emplace_back([this, connection = std::move(socket)]() mutable { serve(std::move(connection)); });
    }
}

void FaultListener::serve(LoopbackSocket socket)
{
    // Lives on this thread's stack, so every return below closes the connection.
    Connection connection(std::move(socket), tls_.context());
    if (!connection.handshake())
        return;
    Request request;
    while (!stopping_ && connection.read(request, stopping_)) {
        {
            const std::lock_guard lock(mutex_);
            // Counted before the answer, so a client that has its reply finds its request in
            // requestCount().
            ++requests_;
        }
        if (!answer(connection, request))
            return;
    }
}

bool FaultListener::answer(Connection& connection, const Request& request)
{
    const std::string path = request.path();
    // Any other method on this path falls through to the 404.
    if (path == "/x/relation/modify" && request.method == "POST")
        return answerUnfollow(connection, request);
    if (path == "/x/relation/tags") {
        // The count stays at accounts_ however many accounts have been unfollowed.
        connection.write(response(200, R"(__jp2({"code":0,"message":"0","ttl":1,"data":[{"tagid":7,"name":"测试组","count":)"
                                               + std::to_string(accounts_) + "}]})"));
    } else if (path == "/x/space/myinfo") {
        connection.write(response(200, R"(__jp0({"code":0,"data":{"mid":42,"face":")" + baseUrl()
                                               + R"(/face/none.jpg","name":"测试用户"}}))"));
    } else if (path == "/x/relation/tag") {
        // Reloads fail once any unfollow has been read, applied or not. The lock is released
        // before page() is called, which takes the same non-recursive mutex.
        bool reloadFails = false;
        {
            const std::lock_guard lock(mutex_);
            reloadFails = plan_.failReload && !sent_.empty();
        }
        // The leading "0" keeps stoi from throwing on a missing pn: "" becomes 0, which page()
        // treats as page 1, and "3" becomes "03", still 3.
        connection.write(response(200, reloadFails ? R"({"code":-500,"message":"服务繁忙"})"
                                                   : page(std::stoi("0" + formValue(request.query(), "pn")))));
    } else {
        connection.write(response(404, "{}"));
    }
    return true;
}

// Decides and records under the lock, then replies without it: a held or dripped reply would
// otherwise block the accessors and the other connections.
bool FaultListener::answerUnfollow(Connection& connection, const Request& request)
{
    const std::string fid = formValue(request.body, "fid");
    Fault fault = Fault::None;
    {
        const std::lock_guard lock(mutex_);
        // The size before the push is this request's 0-based number, so atUnfollow 2 picks the
        // third. A repeated request gets a number of its own.
        if (static_cast<int>(sent_.size()) == plan_.atUnfollow)
            fault = plan_.fault;
        sent_.push_back(fid);
        // An account unfollowed twice appears twice in sent_ but once in applied_.
        const bool following = std::find(applied_.begin(), applied_.end(), fid) == applied_.end();
        const bool applies = fault == Fault::Status ? statusApplies(plan_.status) : fault != Fault::Refuse;
        if (applies && following)
            applied_.push_back(fid);
    }
    switch (fault) {
    case Fault::None:
        connection.write(accepted);
        return true;
    case Fault::CloseBeforeReply:
        return false;
    case Fault::ResetBeforeReply:
        connection.reset();
        return false;
    case Fault::CloseMidReply:
        // Sends 108 of 118 bytes: the head promises 32 bytes of body and 22 arrive.
        connection.write(accepted.substr(0, accepted.size() - 10));
        return false;
    case Fault::StrayAfterReply:
        connection.writeTogether(accepted, stray);
        // The connection stays open, so the stray reply is there when the client sends its next
        // request on it.
        return true;
    case Fault::Hang:
        connection.hold(stopping_);
        return false;
    case Fault::Drip:
        connection.drip(accepted, stopping_);
        return true;
    case Fault::Garble:
        connection.write(garbled);
        return true;
    case Fault::Refuse:
        connection.write(refused);
        return true;
    case Fault::Status:
        connection.write(statusResponse(plan_.status, plan_.retryAfter));
        return true;
    case Fault::NoStatusLine:
        connection.write("<html>a reply without a status line</html>\r\n");
        return false;
    }
    return false;
}

// Lists accounts still followed, so later ones move up: with 120 accounts and three of the first
// page unfollowed, page 2 starts at account 53, not 50. Must not be called with mutex_ held.
std::string FaultListener::page(int number) const
{
    std::vector<int> following;
    {
        const std::lock_guard lock(mutex_);
        for (int account = 0; account < accounts_; ++account)
            if (std::find(applied_.begin(), applied_.end(), mid(account)) == applied_.end())
                following.push_back(account);
    }
    std::string records;
    // Numbers 0 and 1 both give the first page; one past the end gives an empty list.
    const std::size_t first = static_cast<std::size_t>(std::max(number - 1, 0)) * pageSize;
    for (std::size_t i = first; i < following.size() && i < first + pageSize; ++i) {
        const int account = following[i];
        records += (records.empty() ? "" : ",") + std::string(R"({"mid":)") + mid(account) + R"(,"uname":")"
                   + name(account) + R"("})";
    }
    return R"({"code":0,"message":"0","ttl":1,"data":[)" + records + "]}";
}
