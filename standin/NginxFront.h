#pragma once

#include "StandInService.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

class ChildProcess;
class ScratchFolder;

// Debian's nginx on 127.0.0.1 as the HTTP/2 front that large services put before their API: it
// speaks HTTP/2 (and HTTP/1.1) over TLS to clients and passes every request on to one origin over
// kept HTTP/1.1 connections, as a reverse proxy does. It runs from a folder of its own with a
// configuration written here, and stops when it goes. A Linux program: under Wine it runs on the
// Linux side (ChildProcess.h); on Windows itself supported() is false.
class NginxFront {
public:
    // Whether this system runs it beside the tests (Linux and Wine do; Windows does not).
    static bool supported();

    struct Options {
        // Requests per client connection before the front says GOAWAY (nginx's default: 1,000).
        int requestsPerConnection = 1000;
        // How long the front waits for the origin's reply before answering 504 itself.
        std::chrono::seconds originTimeout{1};
    };

    // One line of the front's access log.
    struct Request {
        long connection = 0;  // the client connection's serial number
        std::string protocol;  // "HTTP/2.0", "HTTP/1.1"
        std::string method;
        std::string path;
        int status = 0;
    };

    // `originUrl`: https://127.0.0.1:PORT, whose certificate `caFile` vouches for (as localhost).
    NginxFront(const StandInService::Certificates& certificates, const std::string& caFile,
               const std::string& originUrl, Options options);
    NginxFront(const StandInService::Certificates& certificates, const std::string& caFile,
               const std::string& originUrl);
    ~NginxFront();
    NginxFront(const NginxFront&) = delete;
    NginxFront& operator=(const NginxFront&) = delete;

    std::string baseUrl() const;
    int port() const { return port_; }
    // Every request the front has answered so far, in order.
    std::vector<Request> requests() const;

private:
    void start(const StandInService::Certificates& certificates, const std::string& caFile,
               const std::string& originUrl, const Options& options);

    std::unique_ptr<ScratchFolder> folder_;
    int port_ = 0;
    std::unique_ptr<ChildProcess> nginx_;
};
