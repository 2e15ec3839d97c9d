#pragma once

#include <atomic>
#include <chrono>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

// A TCP relay on 127.0.0.1 that makes a loopback service look far away: every chunk is delivered
// a set one-way delay after it arrived, in each direction, and a new connection's first bytes
// wait one round trip more, as a TCP handshake would make them. Stops and joins every thread of
// its own when it goes.
class LatencyProxy {
public:
    LatencyProxy(int targetPort, std::chrono::milliseconds oneWay);
    ~LatencyProxy();
    LatencyProxy(const LatencyProxy&) = delete;
    LatencyProxy& operator=(const LatencyProxy&) = delete;

    int port() const { return port_; }
    int connectionsAccepted() const { return accepted_; }

private:
    struct Link;

    void acceptLoop();

    const int targetPort_;
    const std::chrono::milliseconds oneWay_;
    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> accepted_{0};
    std::mutex linksMutex_;
    std::list<std::unique_ptr<Link>> links_;
    std::thread acceptor_;  // last: started once the rest is set up
};
