#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace standin {

// Keeps the members in the order they are written, as the service's own replies do.
using Json = nlohmann::ordered_json;

// One answer of the stand-in, before it goes on the wire.
struct Reply {
    int status = 200;
    std::string contentType;
    std::string body;
    std::string contentEncoding;
    std::string location;
    std::vector<std::string> setCookies;  // the values of its Set-Cookie lines, in order
};

// A refusal in the service's own words: its code and message.
struct Refusal {
    int code;
    const char* message;
};

inline constexpr const char* jsonpType = "application/javascript; charset=utf-8";
inline constexpr const char* htmlType = "text/html; charset=utf-8";
inline constexpr int found = 302;

Reply jsonReply(const Json& json);
// The service's envelope around `data`: code 0.
Reply envelope(const Json& data);
// The service's envelope without data: code 0.
Reply accepted();
Reply refused(const Refusal& refusal);
// A small HTML error page of that status, as a web server's own.
Reply htmlPage(int status);
Reply redirect(const std::string& location);

// `contentType` with its charset parameter replaced.
std::string withCharset(const std::string& contentType, const std::string& charset);
std::string gzipped(const std::string& data);

}  // namespace standin
