#pragma once

#include <stdexcept>
#include <string>

// Every failure of the service layer: transport, cutting, parsing and member lookup alike.
// what() is for developers and tests; reason() says in plain words, for the user, what went
// wrong: the service's own message when its reply carries one, else the kind of failure.
class ServiceError : public std::runtime_error {
public:
    explicit ServiceError(const std::string& what, std::string reason = defaultReason())
        : std::runtime_error(what), reason_(std::move(reason))
    {
    }

    const std::string& reason() const { return reason_; }

    static std::string defaultReason() { return "请求没有完成"; }

private:
    std::string reason_;
};
