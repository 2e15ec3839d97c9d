#pragma once

#include <optional>
#include <string>
#include <vector>

// One request as a plain libcurl program would send it.
struct BareRequest {
    std::string url;
    std::vector<std::string> headers;     // "name: value" lines
    std::optional<std::string> formBody;  // set: a POST of this form; unset: a GET
};

// The baseline of the exchange benchmarks: a fresh easy handle per exchange that verifies the
// server against `caFile`, which libcurl reads itself on every handshake. Returns the body;
// throws std::runtime_error on a transport failure.
std::string bareExchange(const BareRequest& request, const std::string& caFile);
