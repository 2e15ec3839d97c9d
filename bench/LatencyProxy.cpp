/*
 * Relays TCP connections between a client and a local port, holding back each chunk until its due
 * time. The accept loop connects to the target for each client and stores the pair as a link with
 * two directions. Each direction has a reader thread that queues stamped chunks and a writer
 * thread that sends them when due, sharing one mutex and condition variable. All the loops that
 * read or accept poll with a timeout, so that they notice the shared stop flag.
 */
#include "LatencyProxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int pollMs = 20;  // how often a blocked reader looks whether the proxy is stopping
constexpr std::size_t chunkBytes = 64 * 1024;

struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    ~Fd()
    {
        if (fd >= 0)
            close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
};

void noDelay(int fd)
{
    // Without this, Nagle's algorithm could hold small chunks back and add a delay beyond the
    // configured one.
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

sockaddr_in loopback(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

bool sendAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        // A send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a closed peer
        // into a false result, where SIGPIPE would end the process.
        const ssize_t sent = send(fd, data, size, MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

// One direction of a connection: a reader stamps each chunk with its delivery time, a writer
// delivers it then. An empty chunk stands for the end of the stream.
class Direction {
public:
    Direction(int from, int to, Clock::time_point notBefore, std::chrono::milliseconds delay,
              const std::atomic<bool>& stopping)
        : from_(from), to_(to), notBefore_(notBefore), delay_(delay), stopping_(stopping)
    {
        reader_ = std::thread([this] { read(); });
        writer_ = std::thread([this] { write(); });
    }

    ~Direction()
    {
        {
            const std::lock_guard lock(mutex_);
            ended_ = true;
        }
        ready_.notify_all();
        // The reader does not look at ended_: it leaves when the proxy's stop flag is set or its
        // stream ends, so one of these must hold for this join to return.
        reader_.join();
        writer_.join();
    }

private:
    struct Chunk {
        Clock::time_point due;
        std::string bytes;
    };

    void read()
    {
        std::vector<char> buffer(chunkBytes);
        while (!stopping_) {
            pollfd watched{from_, POLLIN, 0};
            const int ready = poll(&watched, 1, pollMs);
            if (ready == 0)
                continue;
            const ssize_t got = ready < 0 ? -1 : recv(from_, buffer.data(), buffer.size(), 0);
            // End of stream and a receive error both become the empty chunk, queued behind the
            // data so that the writer delivers what came earlier first.
            push(got > 0 ? std::string(buffer.data(), static_cast<std::size_t>(got)) : std::string());
            if (got <= 0)
                return;
        }
    }

    void push(std::string bytes)
    {
        // With a delay of 10 ms and notBefore_ at 20 ms, bytes read at 5 ms count as arrived at 20
        // and are due at 30; bytes read at 25 are due at 35.
        const Clock::time_point arrived = std::max(Clock::now(), notBefore_);
        {
            const std::lock_guard lock(mutex_);
            queue_.push_back({arrived + delay_, std::move(bytes)});
        }
        ready_.notify_all();
    }

    void write()
    {
        std::unique_lock lock(mutex_);
        while (true) {
            ready_.wait(lock, [this] { return ended_ || !queue_.empty(); });
            if (queue_.empty())
                return;
            const Clock::time_point due = queue_.front().due;
            // The front chunk is the next one due, since a single reader stamps them from a steady
            // clock. A true result means the direction is being torn down, and chunks still queued
            // are dropped.
            if (ready_.wait_until(lock, due, [this] { return ended_; }))
                return;
            Chunk chunk = std::move(queue_.front());
            queue_.pop_front();
            // Sending may block, so the lock is given up to let the reader go on stamping arrivals
            // meanwhile.
            lock.unlock();
            const bool delivered = !chunk.bytes.empty() && sendAll(to_, chunk.bytes.data(), chunk.bytes.size());
            if (!delivered) {
                // Closing only the write half passes the end of the stream on while the opposite
                // direction can still deliver. Shutting the source's read half wakes a reader that
                // is still polling after a failed send.
                shutdown(to_, SHUT_WR);
                shutdown(from_, SHUT_RD);
                return;
            }
            lock.lock();
        }
    }

    const int from_;
    const int to_;
    const Clock::time_point notBefore_;
    const std::chrono::milliseconds delay_;
    const std::atomic<bool>& stopping_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<Chunk> queue_;
    bool ended_ = false;
    std::thread reader_;
    std::thread writer_;
};

}  // namespace

struct LatencyProxy::Link {
    Link(int clientFd, int serverFd, std::chrono::milliseconds oneWay, const std::atomic<bool>& stopping)
        : client(clientFd),
          server(serverFd),
          toServer(clientFd, serverFd, Clock::now() + 2 * oneWay, oneWay, stopping),
          toClient(serverFd, clientFd, Clock::now(), oneWay, stopping)
    {
    }

    // The descriptors come before the directions, so that on destruction the threads are joined
    // before the sockets they use are closed.
    Fd client;
    Fd server;
    Direction toServer;  // the client's first bytes wait a round trip: the handshake it skipped
    Direction toClient;
};

LatencyProxy::LatencyProxy(int targetPort, std::chrono::milliseconds oneWay)
    : targetPort_(targetPort), oneWay_(oneWay)
{
    listenFd_ = socket(AF_INET, SOCK_STREAM, 0);
    // Port 0 lets the system pick a free port, which getsockname then reports.
    const sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    sockaddr_in bound{};
    if (listenFd_ < 0 || bind(listenFd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0
        || listen(listenFd_, SOMAXCONN) != 0
        || getsockname(listenFd_, reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
        if (listenFd_ >= 0)
            close(listenFd_);
        throw std::runtime_error("the latency proxy cannot listen on 127.0.0.1");
    }
    port_ = ntohs(bound.sin_port);
    acceptor_ = std::thread([this] { acceptLoop(); });
}

LatencyProxy::~LatencyProxy()
{
    stopping_ = true;
    // Once the acceptor is joined no link can be added. The shutdowns then release writers blocked
    // in a send, so that clearing the list can join them.
    acceptor_.join();
    close(listenFd_);
    const std::lock_guard lock(linksMutex_);
    for (const auto& link : links_) {
        shutdown(link->client.fd, SHUT_RDWR);
        shutdown(link->server.fd, SHUT_RDWR);
    }
    links_.clear();
}

void LatencyProxy::acceptLoop()
{
    while (!stopping_) {
        pollfd watched{listenFd_, POLLIN, 0};
        if (poll(&watched, 1, pollMs) <= 0)
            continue;
        const int clientFd = accept(listenFd_, nullptr, nullptr);
        if (clientFd < 0)
            continue;
        const int serverFd = socket(AF_INET, SOCK_STREAM, 0);
        const sockaddr_in target = loopback(targetPort_);
        if (serverFd < 0 || connect(serverFd, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0) {
            close(clientFd);
            if (serverFd >= 0)
                close(serverFd);
            continue;
        }
        noDelay(clientFd);
        noDelay(serverFd);
        ++accepted_;
        const std::lock_guard lock(linksMutex_);
        links_.push_back(std::make_unique<Link>(clientFd, serverFd, oneWay_, stopping_));
    }
}
