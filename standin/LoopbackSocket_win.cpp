/*
 * Implements the loopback sockets on Winsock. The two functions that open sockets, listening() and
 * accepting(), start Winsock first through prepareSockets(); the others work on a socket that
 * already exists. Handles are kept as signed Native values and turned back by handle() for each
 * call, with INVALID_SOCKET mapped to the class's own invalid value. Failing to listen or to read
 * the port throws.
 */
#include "LoopbackSocket.h"

#include <winsock2.h>

#include <mutex>
#include <stdexcept>

namespace {

SOCKET handle(LoopbackSocket::Native native)
{
    return static_cast<SOCKET>(native);
}

}  // namespace

std::string loopbackUrl(int port)
{
    // The name must be one that the certificate lists as a DNS name, or Schannel's check of the
    // host fails.
    return "https://localhost:" + std::to_string(port);
}

// Winsock is started once in a process, before its first socket, and stays up until exit.
// Windows has no SIGPIPE: a write to a closed socket fails with an error.
void prepareSockets()
{
    static std::once_flag started;
    // If the start throws, the flag stays unset and the next call tries again.
    std::call_once(started, [] {
        WSADATA data;
        if (WSAStartup(MAKEWORD(2, 2), &data) != 0)
            throw std::runtime_error("cannot start Winsock");
    });
}

LoopbackSocket::~LoopbackSocket()
{
    if (valid())
        ::closesocket(handle(native_));
}

LoopbackSocket LoopbackSocket::listening()
{
    prepareSockets();
    const SOCKET opened = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    LoopbackSocket listener(opened == INVALID_SOCKET ? invalid : static_cast<Native>(opened));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The listener already owns `opened`, so the throw closes it; the raw handle is used here only
    // to save converting it back.
    if (!listener.valid() || ::bind(opened, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(opened, backlog) != 0)
        throw std::runtime_error("cannot listen on 127.0.0.1");
    return listener;
}

bool LoopbackSocket::accepting(int port)
{
    prepareSockets();
    const SOCKET opened = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    const LoopbackSocket client(opened == INVALID_SOCKET ? invalid : static_cast<Native>(opened));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<u_short>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return client.valid() && ::connect(opened, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

int LoopbackSocket::port() const
{
    sockaddr_in address{};
    int length = sizeof address;
    if (::getsockname(handle(native_), reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("cannot read a listener's port");
    return ntohs(address.sin_port);
}

LoopbackSocket LoopbackSocket::accepted(std::chrono::milliseconds wait) const
{
    if (!readable(wait))
        return {};
    const SOCKET connection = ::accept(handle(native_), nullptr, nullptr);
    return connection == INVALID_SOCKET ? LoopbackSocket() : LoopbackSocket(static_cast<Native>(connection));
}

void LoopbackSocket::limitReads(std::chrono::seconds limit) const
{
    // Windows takes this timeout as a count of milliseconds, not as a timeval: a limit of 5
    // seconds becomes 5000.
    const DWORD milliseconds = static_cast<DWORD>(limit.count() * 1000);
    ::setsockopt(handle(native_), SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&milliseconds),
                 sizeof milliseconds);
}

bool LoopbackSocket::readable(std::chrono::milliseconds wait) const
{
    WSAPOLLFD waiting{handle(native_), POLLRDNORM, 0};
    return ::WSAPoll(&waiting, 1, static_cast<int>(wait.count())) > 0;
}

bool LoopbackSocket::peerGone() const
{
    // Winsock has no per-call flag for a read that does not wait, so the whole socket is made
    // non-blocking for the peek and blocking again afterwards. Another thread must not read from
    // it meanwhile.
    u_long nonBlocking = 1;
    ::ioctlsocket(handle(native_), FIONBIO, &nonBlocking);
    char byte = 0;
    const int peeked = ::recv(handle(native_), &byte, 1, MSG_PEEK);
    // Taken before the next ioctlsocket(), which could overwrite the last error.
    const int error = WSAGetLastError();
    u_long blocking = 0;
    ::ioctlsocket(handle(native_), FIONBIO, &blocking);
    if (peeked >= 0)
        return peeked == 0;
    // WSAEWOULDBLOCK means that the connection is open with nothing to read; other errors, such as
    // a reset, count as gone.
    return error != WSAEWOULDBLOCK && error != WSAEINTR;
}

// Windows has no corking: Nagle's algorithm holds a write back while an earlier one is unanswered.
void LoopbackSocket::holdWrites(bool hold) const
{
    const BOOL noDelay = hold ? FALSE : TRUE;
    ::setsockopt(handle(native_), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay), sizeof noDelay);
}

void LoopbackSocket::resetOnClose() const
{
    const linger abort{1, 0};
    ::setsockopt(handle(native_), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abort), sizeof abort);
}
