/*
 * Reads typed members out of JSON records, each getter going through recordMember so that a
 * non-object or an absent member throws before the type is looked at.
 */
#include "Record.h"

#include "ServiceError.h"

#include <limits>

// The reference points into `record`, so it lasts only as long as that does.
const Record& recordMember(const Record& record, const std::string& name)
{
    if (!record.is_object())
        throw ServiceError("record is no JSON object, looking for \"" + name + "\"");
    const auto it = record.find(name);
    if (it == record.end())
        throw ServiceError("record has no member \"" + name + "\"");
    return *it;
}

std::string recordText(const Record& record, const std::string& name)
{
    const Record& value = recordMember(record, name);
    if (!value.is_string())
        throw ServiceError("member \"" + name + "\" is no string");
    return value.get<std::string>();
}

std::int64_t recordInteger(const Record& record, const std::string& name)
{
    const Record& value = recordMember(record, name);
    // nlohmann counts unsigned values as integers too, so without this check 9223372036854775808
    // would pass the next one and not fit the result.
    if (value.is_number_unsigned()
        && value.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        throw ServiceError("member \"" + name + "\" is out of the 64-bit range");
    if (!value.is_number_integer())
        throw ServiceError("member \"" + name + "\" is no integer");
    return value.get<std::int64_t>();
}

std::string recordIntegerText(const Record& record, const std::string& name)
{
    return std::to_string(recordInteger(record, name));
}
