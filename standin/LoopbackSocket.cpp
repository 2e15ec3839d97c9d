#include "LoopbackSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <csignal>
#include <stdexcept>

void prepareSockets()
{
    std::signal(SIGPIPE, SIG_IGN);
}

LoopbackSocket::~LoopbackSocket()
{
    if (valid())
        ::close(static_cast<int>(native_));
}

LoopbackSocket LoopbackSocket::listening()
{
    LoopbackSocket listener(::socket(AF_INET, SOCK_STREAM, 0));
    // The zeroed address leaves the port at 0, which makes bind() pick a free one.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int fd = listener.forTls();
    if (!listener.valid() || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(fd, 4) != 0)
        throw std::runtime_error("cannot listen on 127.0.0.1");
    return listener;
}

int LoopbackSocket::port() const
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (::getsockname(forTls(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("cannot read a listener's port");
    return ntohs(address.sin_port);
}

LoopbackSocket LoopbackSocket::accepted(std::chrono::milliseconds wait) const
{
    // poll() gives 0 on timeout and -1 on error; both count as no connection.
    pollfd waiting{forTls(), POLLIN, 0};
    if (::poll(&waiting, 1, static_cast<int>(wait.count())) <= 0)
        return {};
    return LoopbackSocket(::accept(forTls(), nullptr, nullptr));
}

void LoopbackSocket::limitReads(std::chrono::seconds limit) const
{
    const timeval timeout{static_cast<time_t>(limit.count()), 0};
    ::setsockopt(forTls(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
}
