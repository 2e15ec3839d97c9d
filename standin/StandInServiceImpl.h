#pragma once

// The inside of StandInService, shared by its files: StandInService.cpp serves and records the
// requests and plays the faults, ApiRoutes.cpp answers the API, LoginSite the login pages.
#include "LoginSite.h"
#include "StandInReply.h"
#include "StandInService.h"

#include <httplib.h>

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// A fault and how many requests to its path have come since it was set.
struct FaultState {
    Fault fault;
    int seen = 0;
};

struct StandInService::Impl {
    using Reply = standin::Reply;
    using Route = Reply (Impl::*)(const httplib::Request&);

    Impl(SampleData sample, const Certificates& certificates, int requestedPort, std::string urlHost);
    ~Impl();

    void serve(const httplib::Request& req, httplib::Response& res);
    void record(const httplib::Request& req);
    std::optional<Fault> dueFault(const std::string& path);
    bool waitUnlessStopping(const Fault& fault);
    Reply faulted(Reply reply, const Fault& fault) const;
    static void send(Reply reply, bool dropMidBody, httplib::Response& res);

    // ApiRoutes.cpp
    Reply route(const httplib::Request& req);
    // The user whose session the request's cookie carries; none when it carries none.
    SampleData* sessionUser(const httplib::Request& req);
    std::string baseUrl() const;
    std::string faceUrl(const std::string& id, const std::string& format) const;
    standin::Json pageRecord(const SampleData& user, std::int64_t mid, std::size_t position) const;
    static const SampleAccount* account(const SampleData& user, std::int64_t mid);
    SampleData& user(const std::string& userId);
    Reply tags(const httplib::Request& req);
    Reply myInfo(const httplib::Request& req);
    Reply tagPage(const httplib::Request& req);
    Reply modify(const httplib::Request& req);
    Reply avatar(const httplib::Request& req);

    const std::map<std::string, std::string> avatars;
    const LoginSite loginSite;
    httplib::SSLServer server;
    int port = 0;
    const std::string urlHost;
    std::thread thread;

    mutable std::mutex mutex;
    std::condition_variable stopWaiting;  // told of a stop and of a release
    bool stopping = false;
    bool released = false;
    std::vector<SampleData> users;  // the sample's first, whom loginSite logs in
    std::vector<RecordedRequest> log;
    std::map<std::string, FaultState> faults;
    std::string avatarFormat = "png";
};
