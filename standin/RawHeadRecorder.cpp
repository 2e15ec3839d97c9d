/*
 * Runs one thread that accepts TLS connections, reads each request up to its blank line and stores
 * the head. Connections are served one after another, one request each. The mutex guards the
 * stored heads, which heads() copies out for other threads. The destructor sets the flag that
 * serve() checks between connections, then joins the thread.
 */
#include "RawHeadRecorder.h"

#include <openssl/ssl.h>

#include <stdexcept>

namespace {

constexpr std::chrono::milliseconds acceptWait{20};
constexpr std::chrono::seconds readTimeout{5};  // a stalled client must not keep the destructor waiting
constexpr std::size_t maxHeadBytes = 64 * 1024;
constexpr const char* emptyReply = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

struct SslFree {
    void operator()(SSL* ssl) const { SSL_free(ssl); }
};

}  // namespace

RawHeadRecorder::RawHeadRecorder(const StandInService::Certificates& certificates) : tls_(certificates, "the recorder")
{
    // The listener must be ready before the thread starts, as serve() uses it without a lock.
    listener_ = LoopbackSocket::listening();
    thread_ = std::thread([this] { serve(); });
}

RawHeadRecorder::~RawHeadRecorder()
{
    stopping_ = true;
    thread_.join();
}

std::string RawHeadRecorder::baseUrl() const
{
    return loopbackUrl(listener_.port());
}

std::vector<std::string> RawHeadRecorder::heads() const
{
    const std::lock_guard lock(mutex_);
    return heads_;
}

void RawHeadRecorder::serve()
{
    while (!stopping_) {
        const LoopbackSocket connection = listener_.accepted(acceptWait);
        if (connection.valid())
            answer(connection);
    }
}

void RawHeadRecorder::answer(const LoopbackSocket& connection)
{
    connection.limitReads(readTimeout);
    const std::unique_ptr<SSL, SslFree> ssl(SSL_new(tls_.context()));
    if (!ssl || SSL_set_fd(ssl.get(), connection.forTls()) != 1 || SSL_accept(ssl.get()) != 1)
        return;
    std::string head;
    char buffer[4096];
    // The limit is checked before each read; a head that reaches it without a blank line is stored
    // as far as it was read.
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < maxHeadBytes) {
        const int read = SSL_read(ssl.get(), buffer, sizeof buffer);
        if (read <= 0)
            return;
        head.append(buffer, static_cast<std::size_t>(read));
    }
    {
        // Stored before the reply goes out, so a client that has its answer finds its head in
        // heads().
        const std::lock_guard lock(mutex_);
        heads_.push_back(head.substr(0, head.find("\r\n\r\n")));
    }
    SSL_write(ssl.get(), emptyReply, static_cast<int>(std::char_traits<char>::length(emptyReply)));
    SSL_shutdown(ssl.get());
}
