#pragma once

#include "LoopbackSocket.h"
#include "ServerTls.h"
#include "StandInService.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// An HTTPS listener on 127.0.0.1 that answers every request with an empty 200 and keeps each
// request's head (request line and header lines) byte for byte. The stand-in's HTTP library drops
// some header lines on reading, one with an empty value among them; this shows what was sent.
class RawHeadRecorder {
public:
    explicit RawHeadRecorder(const StandInService::Certificates& certificates);
    ~RawHeadRecorder();
    RawHeadRecorder(const RawHeadRecorder&) = delete;
    RawHeadRecorder& operator=(const RawHeadRecorder&) = delete;

    std::string baseUrl() const;
    std::vector<std::string> heads() const;

private:

    void serve();
    void answer(const LoopbackSocket& connection);

    ServerTls tls_;
    LoopbackSocket listener_;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::vector<std::string> heads_;
    std::thread thread_;
};
