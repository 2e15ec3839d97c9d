#pragma once

#include <chrono>
#include <cstdint>
#include <string>

// The address of an HTTPS listener on 127.0.0.1 and `port`, as clients are to write it: with the
// host 127.0.0.1, or on Windows the name localhost, since libcurl's Schannel matches only the DNS
// names of a certificate, not its IP addresses.
std::string loopbackUrl(int port);

// Readies the process for serving sockets: a client hanging up mid-reply must not end it (writes
// can raise SIGPIPE on POSIX), and Winsock is started on Windows. Safe to call again.
void prepareSockets();

// A TCP socket on 127.0.0.1 for the tests' raw TLS listeners, owned: closed when it goes. POSIX
// sockets, or Winsock on Windows (LoopbackSocket_win.cpp).
class LoopbackSocket {
public:
    using Native = std::intptr_t;  // a descriptor, or a Winsock SOCKET

    LoopbackSocket() = default;
    explicit LoopbackSocket(Native native) : native_(native) {}
    ~LoopbackSocket();
    LoopbackSocket(LoopbackSocket&& other) noexcept : native_(other.release()) {}
    LoopbackSocket& operator=(LoopbackSocket&& other) noexcept
    {
        LoopbackSocket old(native_);
        native_ = other.release();
        return *this;
    }

    // Listening on a port the system picks; throws std::runtime_error if it cannot.
    static LoopbackSocket listening();
    // Whether something on 127.0.0.1 accepts a connection on `port` now; the connection is closed at once.
    static bool accepting(int port);

    bool valid() const { return native_ != invalid; }
    Native native() const { return native_; }
    // What OpenSSL's SSL_set_fd takes on either system.
    int forTls() const { return static_cast<int>(native_); }
    int port() const;
    // A listener's next connection if one arrives within `wait`; an invalid socket otherwise.
    LoopbackSocket accepted(std::chrono::milliseconds wait) const;
    // Reads give up after `limit`, so that a stalled client cannot hold its listener.
    void limitReads(std::chrono::seconds limit) const;
    // Whether input (or the peer's end) arrives within `wait`.
    bool readable(std::chrono::milliseconds wait) const;
    // Whether the peer has closed or reset the connection; takes no input.
    bool peerGone() const;
    // While held, small writes wait and then leave together, in as few segments as they fit.
    void holdWrites(bool hold) const;
    // Closing resets the connection instead of ending it in order.
    void resetOnClose() const;

private:
    static constexpr Native invalid = -1;
    static constexpr int backlog = 8;

    Native release()
    {
        const Native native = native_;
        native_ = invalid;
        return native;
    }

    Native native_ = invalid;
};
