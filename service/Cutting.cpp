#include "Cutting.h"

#include "ServiceError.h"

std::string extractBetween(const std::string& text, const std::string& first, const std::string& second)
{
    const auto start = text.find(first);
    if (start == std::string::npos)
        throw ServiceError("marker \"" + first + "\" not found");
    const auto pieceBegin = start + first.size();
    const auto nextFirst = text.find(first, pieceBegin);
    const auto piece = text.substr(pieceBegin, nextFirst == std::string::npos ? std::string::npos
                                                                              : nextFirst - pieceBegin);
    return piece.substr(0, piece.find(second));
}

std::vector<Record> parseRecordArray(const std::string& cut)
{
    Record array;
    try {
        array = Record::parse("[" + cut + "]");
    } catch (const Record::exception& e) {
        throw ServiceError(std::string("record list is no JSON array: ") + e.what());
    }
    if (!array.is_array())
        throw ServiceError("record list is no JSON array");
    // Moved out, not copied: copying a JSON value recurses, and a deeply nested reply would
    // overflow the stack.
    std::vector<Record> records;
    records.reserve(array.size());
    for (Record& element : array)
        records.push_back(std::move(element));
    return records;
}

std::vector<Record> parseRecordArray(const std::string& cut, std::size_t maxRecords)
{
    std::vector<Record> records = parseRecordArray(cut);
    if (records.size() > maxRecords)
        throw ServiceError("record list holds more than " + std::to_string(maxRecords) + " records");
    return records;
}

std::string cookieUserId(const std::string& cookie)
{
    return extractBetween(cookie, "DedeUserID=", ";");
}

std::string cookieCsrf(const std::string& cookie)
{
    return extractBetween(cookie, "tavo_jct=", ";");
}
