#pragma once

#include <stdexcept>
#include <string>

// Every failure of the service layer: transport, cutting, parsing and member lookup alike.
// Callers never tell kinds apart; the message is for developers and tests.
class ServiceError : public std::runtime_error {
public:
    explicit ServiceError(const std::string& what) : std::runtime_error(what) {}
};
