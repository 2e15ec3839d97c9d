/*
 * Implements the loopback sockets with Linux calls, each function working on the one descriptor
 * the object owns. A listener comes from listening(), its port from port(), and its connections
 * from accepted(), which relies on readable() for the wait. Failing to listen or to read the port
 * throws, while the socket options are set without checking the result.
 */
#include "LoopbackSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <stdexcept>

std::string loopbackUrl(int port)
{
    return "https://127.0.0.1:" + std::to_string(port);
}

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
    // Not inherited by programs the tests start.
    LoopbackSocket listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int fd = listener.forTls();
    // An invalid descriptor stops the chain before bind(); on a throw the listener's destructor
    // closes what was opened.
    if (!listener.valid() || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(fd, backlog) != 0)
        throw std::runtime_error("cannot listen on 127.0.0.1");
    return listener;
}

bool LoopbackSocket::accepting(int port)
{
    const LoopbackSocket client(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return client.valid() && ::connect(client.forTls(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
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
    if (!readable(wait))
        return {};
    // The close-on-exec flag does not pass from listener to connection, so it is asked for again.
    // A failed accept returns -1, which is the invalid value.
    return LoopbackSocket(::accept4(forTls(), nullptr, nullptr, SOCK_CLOEXEC));
}

void LoopbackSocket::limitReads(std::chrono::seconds limit) const
{
    const timeval timeout{static_cast<time_t>(limit.count()), 0};
    ::setsockopt(forTls(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
}

bool LoopbackSocket::readable(std::chrono::milliseconds wait) const
{
    pollfd waiting{forTls(), POLLIN, 0};
    return ::poll(&waiting, 1, static_cast<int>(wait.count())) > 0;
}

bool LoopbackSocket::peerGone() const
{
    // Peeking leaves the byte for the next read. A result of 0 is the peer's orderly end; unread
    // input gives 1, so a close behind it shows only once that input is read. EAGAIN means an open
    // but quiet connection, ECONNRESET a lost one.
    char byte = 0;
    const ssize_t peeked = ::recv(forTls(), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    if (peeked >= 0)
        return peeked == 0;
    return errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR;
}

void LoopbackSocket::holdWrites(bool hold) const
{
    const int on = hold ? 1 : 0;
    ::setsockopt(forTls(), IPPROTO_TCP, TCP_CORK, &on, sizeof on);
}

void LoopbackSocket::resetOnClose() const
{
    // Linger switched on with zero seconds makes close() drop unsent data and send a reset.
    const linger abort{1, 0};
    ::setsockopt(forTls(), SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
}
