#pragma once

#include "StandInService.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class ChildProcess;
class ScratchFolder;

// The HTTP/2 fault server (h2_fault_server.py, on Debian's python3-h2) run beside a test: a small
// Tavo service of one group of `accounts` accounts that speaks only HTTP/2 and, at the unfollow
// numbered `atUnfollow` (0-based), sends one of HTTP/2's own signals. The accounts' ids and names
// are FaultListener's. Stops when it goes. A Linux program: under Wine it runs on the Linux side
// (ChildProcess.h); on Windows itself supported() is false.
class H2FaultServer {
public:
    // Whether this system runs it beside the tests (Linux and Wine do; Windows does not).
    static bool supported();

    enum class Signal {
        None,
        RefusedStream,   // RST_STREAM REFUSED_STREAM: the request was not processed
        GoawayBelow,     // GOAWAY whose last stream id is below the request's: not processed
        ResetAfter,      // processed, then RST_STREAM INTERNAL_ERROR instead of the reply
        DropMidStream,   // processed, half a reply, then the connection closes
        GoawayNoReply,   // processed, GOAWAY naming the request itself, no reply, the close
        Stall,           // processed and never answered
        GoawayGraceful,  // processed and answered, with a GOAWAY that ends the connection after it
    };

    H2FaultServer(const StandInService::Certificates& certificates, int accounts, Signal signal, int atUnfollow);
    ~H2FaultServer();
    H2FaultServer(const H2FaultServer&) = delete;
    H2FaultServer& operator=(const H2FaultServer&) = delete;

    // One unfollow as the server read it.
    struct Unfollow {
        std::string fid;
        bool applied = false;
        int connection = 0;  // the number of the connection it came on, counted from 1
    };

    std::string baseUrl() const;
    // Every unfollow read, in order.
    std::vector<Unfollow> unfollows() const;
    // The fid of every unfollow read, in order, and of those the service applied.
    std::vector<std::string> sent() const;
    std::vector<std::string> applied() const;
    // The numbers of the connections on which a GOAWAY went out, in order.
    std::vector<int> goawayConnections() const;

private:
    std::filesystem::path eventLog() const;
    std::filesystem::path errorLog() const;

    std::unique_ptr<ScratchFolder> folder_;
    std::unique_ptr<ChildProcess> server_;
    int port_ = 0;
};
