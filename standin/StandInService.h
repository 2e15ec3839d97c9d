#pragma once

#include "SampleData.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// One request as the stand-in received it.
struct RecordedRequest {
    std::string method;
    std::string path;   // without the query
    std::string query;  // the raw text after "?", empty if none
    std::vector<std::pair<std::string, std::string>> headers;  // names as the client wrote them, in order
    std::string body;
    std::uint64_t connection = 0;  // the number of the connection it came on, counted from 1 as accepted

    // The value of the first header of that name, compared without regard to case; empty if none.
    std::string header(const std::string& name) const;
    bool hasHeader(const std::string& name) const;
};

// A misbehaviour scripted for one path. The first `skip` requests to the path are served normally,
// then `times` requests (-1: all that follow) get the fault.
struct Fault {
    int skip = 0;
    int times = -1;
    int status = 0;                        // non-zero: answer this status with a small HTML page
    std::chrono::milliseconds delay{0};    // wait this long before answering
    bool held = false;                     // then wait until release() before answering
    bool dropMidBody = false;              // declare the full length, send half, close the connection
    std::optional<std::string> body;       // answer with this body instead of the real one
    std::optional<std::string> contentType;
    bool gzip = false;                     // send the real body gzip-encoded with Content-Encoding: gzip
    bool gbk = false;                      // send the real body re-encoded as GBK, declared so
    std::string gbkLabel = "GBK";          // the charset label it is declared with
    std::optional<std::string> redirectTo; // answer 302 with this Location instead
};

// A stand-in for the Tavo service over real HTTPS on 127.0.0.1, in a thread of its own.
// Serves the four API paths, the avatar pictures under "/face/", and the pages through which a
// browser logs in (LoginSite, told apart by the Host header), and records every request.
class StandInService {
public:
    struct Certificates {
        std::string certFile;  // server certificate (PEM), for 127.0.0.1, localhost and LoginSite's hosts
        std::string keyFile;
    };

    // Starts listening before it returns; port 0 picks a free port. `urlHost`, when given, is the
    // host written in the addresses it hands out (its own, the avatars') instead of loopbackUrl's:
    // "localhost" for a Windows client beside it under Wine.
    StandInService(SampleData data, Certificates certificates, int port = 0, std::string urlHost = {});
    ~StandInService();
    StandInService(const StandInService&) = delete;
    StandInService& operator=(const StandInService&) = delete;

    int port() const;
    std::string baseUrl() const;  // https://127.0.0.1:PORT (localhost on Windows: see loopbackUrl)

    std::vector<RecordedRequest> requests() const;
    void clearRequests();

    // Setting a fault holds its held replies anew.
    void setFault(const std::string& path, Fault fault);
    void clearFaults();
    // Lets the held replies go, those waiting and any to come until the next setFault.
    void release();

    // Which picture format "/x/space/myinfo" names as the avatar: "png", "jpg" or "webp".
    void setAvatarFormat(const std::string& format);

    // Serves another account beside the sample's user, with a session, groups and follows of its
    // own; `user` holds a user id the stand-in does not know yet.
    void addUser(SampleData user);
    // The user logs in anew: from now on the service accepts only this session and token for them.
    void renewLogin(const std::string& userId, std::string sessionToken, std::string csrfToken);

    // The state now, after the unfollows served so far: of the sample's user, or of `userId`.
    SampleData data() const;
    SampleData data(const std::string& userId) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
