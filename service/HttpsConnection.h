#pragma once

#include <curl/curl.h>

#include <memory>

// One libcurl easy handle. The exchanges performed on it reuse one connection per host while the
// server keeps it open; destroying it closes them. Used from one thread at a time.
class HttpsConnection {
public:
    HttpsConnection();

    CURL* handle() const { return easy_.get(); }

private:
    struct Cleanup {
        void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
    };
    std::unique_ptr<CURL, Cleanup> easy_;
};
