#pragma once

#include "LoopbackSocket.h"
#include "ServerTls.h"
#include "StandInService.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// A small Tavo service over raw TLS on 127.0.0.1 that keeps every connection open and misbehaves,
// as asked, at one unfollow: it lists one group ("测试组", id 7) of `accounts` accounts, answers
// the account information with an avatar address that holds no picture, serves the group's pages
// of 50, and unfollows. Unlike the stand-in it controls the connection byte for byte, so that a
// reply can be cut, reset, dripped, held or followed by a stray second reply.
class FaultListener {
public:
    enum class Fault {
        None,
        CloseBeforeReply,   // applies the unfollow, then closes without a byte of reply
        ResetBeforeReply,   // applies it, then resets the connection
        CloseMidReply,      // applies it, sends the reply short of its last bytes, closes
        StrayAfterReply,    // applies it, answers, then sends a second response in a TLS record of its own
        Hang,               // applies it and never answers
        Drip,               // applies it and answers a few bytes at a time, slowly but whole
        Garble,             // applies it and answers 200 with a body that is no JSON
        Refuse,             // does not apply it and answers with a refusal
        Status,             // answers with the plan's status; applies it only where a 5xx other
                            // than 503 says the service may have acted
        NoStatusLine,       // applies it, answers bytes without a status line and closes
    };

    struct Plan {
        Plan(Fault fault = Fault::None, int atUnfollow = 0, bool failReload = false)
            : fault(fault), atUnfollow(atUnfollow), failReload(failReload)
        {
        }
        // Fault::Status at the unfollow numbered `atUnfollow`, with a Retry-After if not empty.
        static Plan answering(int status, int atUnfollow, std::string retryAfter = {})
        {
            Plan plan(Fault::Status, atUnfollow);
            plan.status = status;
            plan.retryAfter = std::move(retryAfter);
            return plan;
        }

        Fault fault;
        int atUnfollow;             // the 0-based number of the unfollow request that gets it
        bool failReload;            // a page asked for after an unfollow gets a reply without its list
        int status = 0;             // for Fault::Status
        std::string retryAfter;     // for Fault::Status: a Retry-After header's value, if not empty
    };

    // Whether a reply with this status comes from a service that may have carried the request out.
    static bool statusApplies(int status) { return status >= 500 && status != 503; }

    FaultListener(const StandInService::Certificates& certificates, int accounts, Plan plan);
    ~FaultListener();
    FaultListener(const FaultListener&) = delete;
    FaultListener& operator=(const FaultListener&) = delete;

    std::string baseUrl() const;
    static std::string mid(int account) { return std::to_string(firstMid + account); }
    static std::string name(int account) { return "账号" + std::to_string(account + 1); }

    // The fid of every unfollow request read, in order, and of those the service applied.
    std::vector<std::string> sent() const;
    std::vector<std::string> applied() const;
    // Requests read, unfollows and others, and connections accepted.
    int requestCount() const;
    int connectionCount() const;

private:
    static constexpr int firstMid = 5001;
    struct Request;
    class Connection;

    void acceptConnections();
    void serve(LoopbackSocket socket);
    // False when the connection is to close.
    bool answer(Connection& connection, const Request& request);
    bool answerUnfollow(Connection& connection, const Request& request);
    std::string page(int number) const;

    ServerTls tls_;
    const int accounts_;
    const Plan plan_;
    LoopbackSocket listener_;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::vector<std::string> sent_;
    std::vector<std::string> applied_;
    int requests_ = 0;
    int connections_ = 0;
    std::vector<std::thread> servers_;
    std::thread acceptor_;
};
