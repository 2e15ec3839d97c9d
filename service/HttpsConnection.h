#pragma once

#include <curl/curl.h>

#include <memory>

typedef struct ssl_st SSL;

// One libcurl easy handle driven through a multi handle of its own, whose connection cache keeps
// one connection per host open between exchanges while the server allows it. Destroying it
// closes them. Used from one thread at a time.
class HttpsConnection {
public:
    HttpsConnection();

    CURL* handle() const { return easy_.get(); }
    CURLM* multi() const { return multi_.get(); }

    // The HTTP/1.x connection the last exchange left open, to be checked before the next one:
    // its socket and its TLS session.
    void watch(curl_socket_t socket, SSL* tls);
    // Before an exchange: anything waiting unread on the watched connection (bytes in the socket
    // or in the TLS buffer, or its end) means it is out of step with its requests, and its next
    // reply could be stale; then every kept connection is closed, so that the exchange opens a
    // fresh one. The watch ends either way.
    void keepInStep();

private:
    struct EasyCleanup {
        void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
    };
    struct MultiCleanup {
        void operator()(CURLM* handle) const { curl_multi_cleanup(handle); }
    };
    static std::unique_ptr<CURL, EasyCleanup> makeEasy();
    static std::unique_ptr<CURLM, MultiCleanup> makeMulti();

    // The multi handle goes first: its cleanup closes the connections the easy handle used.
    std::unique_ptr<CURL, EasyCleanup> easy_;
    std::unique_ptr<CURLM, MultiCleanup> multi_;
    curl_socket_t watchedSocket_ = CURL_SOCKET_BAD;
    SSL* watchedTls_ = nullptr;
};
