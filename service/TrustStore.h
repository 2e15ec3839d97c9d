#pragma once

#include <curl/curl.h>

#include <memory>
#include <string>

// The authorities that server certificates are verified against: the system's store plus an
// optional extra file. Loaded once, then shared by every exchange, because re-reading a
// system-sized bundle costs far more than the handshake itself. Each platform has its own file:
// OpenSSL's store on Linux, Schannel and Windows' own store on Windows.
class TrustStore {
public:
    enum class Refusal { UnknownAuthority, Expired, Other };

    explicit TrustStore(const std::string& extraCaFile);
    ~TrustStore();

    // Makes the next exchange on `handle` verify the server against these authorities.
    void applyTo(CURL* handle) const;

    // Why the server's certificate was refused, once an exchange on `handle` has failed with
    // CURLE_PEER_FAILED_VERIFICATION and libcurl's `errorText`.
    static Refusal refusal(CURL* handle, const std::string& errorText);

private:
    struct Authorities;
    std::unique_ptr<Authorities> authorities_;
};
