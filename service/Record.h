#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

// One JSON value from a record list, held as parsed with whatever members the service sent.
using Record = nlohmann::json;

// One follow group.
using TagRecord = Record;

// Member lookups that throw ServiceError when the value is no object, the member is missing,
// or the member has another JSON type than the one asked for.
const Record& recordMember(const Record& record, const std::string& name);
std::string recordText(const Record& record, const std::string& name);
std::int64_t recordInteger(const Record& record, const std::string& name);
// The integer member as decimal digits, exact beyond 2^53.
std::string recordIntegerText(const Record& record, const std::string& name);
