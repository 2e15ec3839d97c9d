#include "RawHeadRecorder.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <openssl/ssl.h>

#include <stdexcept>

namespace {

constexpr int pollMilliseconds = 20;
constexpr timeval readTimeout{5, 0};  // a stalled client must not keep the destructor waiting
constexpr std::size_t maxHeadBytes = 64 * 1024;
constexpr const char* emptyReply = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

struct SslFree {
    void operator()(SSL* ssl) const { SSL_free(ssl); }
};

class Socket {
public:
    explicit Socket(int fd) : fd_(fd) {}
    ~Socket() { ::close(fd_); }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

struct RawHeadRecorder::Tls {
    struct CtxFree {
        void operator()(SSL_CTX* ctx) const { SSL_CTX_free(ctx); }
    };
    std::unique_ptr<SSL_CTX, CtxFree> context{SSL_CTX_new(TLS_server_method())};
};

RawHeadRecorder::RawHeadRecorder(const StandInService::Certificates& certificates) : tls_(std::make_unique<Tls>())
{
    SSL_CTX* context = tls_->context.get();
    if (!context || SSL_CTX_use_certificate_chain_file(context, certificates.certFile.c_str()) != 1
        || SSL_CTX_use_PrivateKey_file(context, certificates.keyFile.c_str(), SSL_FILETYPE_PEM) != 1)
        throw std::runtime_error("the recorder cannot load " + certificates.certFile);
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    auto* raw = reinterpret_cast<sockaddr*>(&address);
    if (listener_ < 0 || ::bind(listener_, raw, length) != 0 || ::listen(listener_, 4) != 0
        || ::getsockname(listener_, raw, &length) != 0) {
        if (listener_ >= 0)
            ::close(listener_);
        throw std::runtime_error("the recorder cannot listen on 127.0.0.1");
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
}

RawHeadRecorder::~RawHeadRecorder()
{
    stopping_ = true;
    thread_.join();
    ::close(listener_);
}

std::string RawHeadRecorder::baseUrl() const
{
    return "https://127.0.0.1:" + std::to_string(port_);
}

std::vector<std::string> RawHeadRecorder::heads() const
{
    const std::lock_guard lock(mutex_);
    return heads_;
}

void RawHeadRecorder::serve()
{
    while (!stopping_) {
        pollfd waiting{listener_, POLLIN, 0};
        if (::poll(&waiting, 1, pollMilliseconds) <= 0)
            continue;
        const int connection = ::accept(listener_, nullptr, nullptr);
        if (connection >= 0)
            answer(connection);
    }
}

void RawHeadRecorder::answer(int connection)
{
    const Socket socket(connection);
    ::setsockopt(socket.get(), SOL_SOCKET, SO_RCVTIMEO, &readTimeout, sizeof readTimeout);
    const std::unique_ptr<SSL, SslFree> ssl(SSL_new(tls_->context.get()));
    if (!ssl || SSL_set_fd(ssl.get(), socket.get()) != 1 || SSL_accept(ssl.get()) != 1)
        return;
    std::string head;
    char buffer[4096];
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < maxHeadBytes) {
        const int read = SSL_read(ssl.get(), buffer, sizeof buffer);
        if (read <= 0)
            return;
        head.append(buffer, static_cast<std::size_t>(read));
    }
    {
        const std::lock_guard lock(mutex_);
        heads_.push_back(head.substr(0, head.find("\r\n\r\n")));
    }
    SSL_write(ssl.get(), emptyReply, static_cast<int>(std::char_traits<char>::length(emptyReply)));
    SSL_shutdown(ssl.get());
}
