#pragma once

#include "Abandonment.h"
#include "HttpsConnection.h"
#include "ServiceSettings.h"
#include "TrustStore.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct HttpRequest {
    std::string url;
    std::vector<std::string> headers;     // "name: value" lines, sent as written
    std::optional<std::string> formBody;  // set: a POST of this URL-encoded form; unset: a GET
    bool followRedirects = false;
    // The most bytes of body read, once any content coding is removed; a longer body is let go.
    std::size_t maxBodyBytes = 0;
    // Set: another thread may give up on the exchange through it.
    const Abandonment* abandonment = nullptr;
};

struct HttpReply {
    long status = 0;
    std::string contentType;
    std::string retryAfter;  // the final response's Retry-After, as sent; empty when none
    std::string body;        // the bytes, any content coding removed; empty when overCap
    // The body went past the request's maxBodyBytes: nothing of it is kept and the rest was not
    // read (the connection is closed), but the status and headers stand.
    bool overCap = false;
};

// HTTPS exchanges over libcurl: no cookie engine, certificates always verified against the shared
// trust store. Throws ServiceError on every transport failure; neither a status code nor a body
// past its cap is one (the caller judges the reply). A POST goes out at most once: when it may
// have reached the server but no reply came back (the connection ended, the time-out, or the
// exchange abandoned), the failure is an UnknownOutcome, and libcurl is never let send the body
// again on a new connection.
class HttpsTransport {
public:
    explicit HttpsTransport(const ServiceSettings& settings);

    // On a fresh connection, closed afterwards.
    HttpReply perform(const HttpRequest& request) const;
    // On `connection`, reusing what it holds open unless anything waits unread on it; every option
    // is set afresh for the exchange.
    HttpReply perform(const HttpRequest& request, HttpsConnection& connection) const;

private:
    // Loaded on the first exchange, not at construction: reading the system store takes longer
    // than building the whole window, and a missing authority file then fails an exchange, with
    // its notice, instead of start-up.
    const TrustStore& trustStore() const;

    std::string extraCaFile_;
    std::vector<std::string> pinnedHosts_;
    mutable std::once_flag trustLoaded_;
    mutable std::unique_ptr<TrustStore> trust_;
    std::chrono::milliseconds connectTimeout_;
    std::chrono::milliseconds totalTimeout_;
};
