#include "Cutting.h"

#include "ServiceError.h"

#include <algorithm>
#include <optional>

namespace {

// A record of the service holds a few dozen values; this many on average leaves ample room and
// still keeps the tree of a reply at the body cap to some tens of megabytes.
constexpr std::size_t valuesPerRecord = 200;

// The cutting rule, whatever counts as an occurrence: `find(marker, from)` gives the first
// occurrence of `marker` that counts at or after `from`, or npos; `from` never decreases.
template <typename Find>
std::string cutBetween(const std::string& text, const std::string& first, const std::string& second, Find find)
{
    const auto start = find(first, 0);
    if (start == std::string::npos)
        throw ServiceError("marker \"" + first + "\" not found");
    const auto pieceBegin = start + first.size();
    const auto pieceEnd = std::min(find(first, pieceBegin), text.size());
    const auto secondAt = find(second, pieceBegin);
    const bool secondInPiece = secondAt != std::string::npos && secondAt + second.size() <= pieceEnd;
    return text.substr(pieceBegin, (secondInPiece ? secondAt : pieceEnd) - pieceBegin);
}

// Walks a reply forward from its start, knowing at each position whether the character there is
// the content of a JSON string literal: a quote opens or closes a literal unless a backslash
// inside that literal escapes it. An occurrence of a marker counts when its first character is no
// string content: it lies outside every literal, or it is a quote that opens or closes one. So
// the markers that begin with a quote ("face":" and ",") still match at the quotes around a
// member, while a "[", "]}" or escaped "," inside a name never matches.
class ReplyWalk {
public:
    explicit ReplyWalk(const std::string& text) : text_(text) {}

    // Moves to the next occurrence of `marker` that counts and returns it; npos, at the end of
    // the text, if there is none.
    std::size_t find(const std::string& marker)
    {
        for (; pos_ < text_.size(); step())
            if (counts() && text_.compare(pos_, marker.size(), marker) == 0)
                return pos_;
        return std::string::npos;
    }

    void moveTo(std::size_t target)
    {
        while (pos_ < target)
            step();
    }

private:
    bool counts() const { return !inString_ || (!escaped_ && text_[pos_] == '"'); }

    void step()
    {
        const char c = text_[pos_++];
        if (!inString_)
            inString_ = c == '"';
        else if (escaped_)
            escaped_ = false;
        else if (c == '\\')
            escaped_ = true;
        else if (c == '"')
            inString_ = false;
    }

    const std::string& text_;
    std::size_t pos_ = 0;
    bool inString_ = false;
    bool escaped_ = false;
};

std::optional<unsigned> hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return static_cast<unsigned>(c - '0');
    if (c >= 'a' && c <= 'f')
        return static_cast<unsigned>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return static_cast<unsigned>(c - 'A' + 10);
    return std::nullopt;
}

// The UTF-16 unit of a \uXXXX escape starting at `at`, if one starts there.
std::optional<unsigned> escapedUnit(const std::string& json, std::size_t at)
{
    if (at + 6 > json.size() || json[at] != '\\' || json[at + 1] != 'u')
        return std::nullopt;
    unsigned unit = 0;
    for (std::size_t i = at + 2; i < at + 6; ++i) {
        const auto digit = hexDigit(json[i]);
        if (!digit)
            return std::nullopt;
        unit = unit * 16 + *digit;
    }
    return unit;
}

bool isHighSurrogate(unsigned unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(unsigned unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The JSON reader refuses an escaped surrogate that is not half of a pair, which would fail a
// whole reply for one broken name; it becomes \uFFFD, as long, so the text changes in place.
// Escapes are walked from backslash to backslash: outside strings a backslash is invalid anyway.
void replaceLoneSurrogateEscapes(std::string& json)
{
    for (auto at = json.find('\\'); at != std::string::npos; at = json.find('\\', at)) {
        const auto unit = escapedUnit(json, at);
        if (!unit) {
            at += 2;
            continue;
        }
        if (isHighSurrogate(*unit)) {
            const auto next = escapedUnit(json, at + 6);
            if (next && isLowSurrogate(*next)) {
                at += 12;
                continue;
            }
        }
        if (isHighSurrogate(*unit) || isLowSurrogate(*unit))
            json.replace(at + 2, 4, "FFFD");
        at += 6;
    }
}

std::size_t valueBound(std::size_t maxRecords)
{
    return maxRecords > unboundedRecords / valuesPerRecord ? unboundedRecords : maxRecords * valuesPerRecord;
}

}  // namespace

std::string extractBetween(const std::string& text, const std::string& first, const std::string& second)
{
    return cutBetween(text, first, second,
                      [&text](const std::string& marker, std::size_t from) { return text.find(marker, from); });
}

std::string extractReplyBetween(const std::string& text, const std::string& first, const std::string& second)
{
    ReplyWalk walk(text);
    return cutBetween(text, first, second, [&walk](const std::string& marker, std::size_t from) {
        walk.moveTo(from);
        ReplyWalk ahead = walk;
        return ahead.find(marker);
    });
}

std::vector<Record> parseRecordArray(const std::string& cut, std::size_t maxRecords)
{
    std::string json = "[" + cut + "]";
    replaceLoneSurrogateEscapes(json);
    const std::size_t maxValues = valueBound(maxRecords);
    std::size_t records = 0;
    std::size_t values = 0;
    // Counted as each value is read, so an oversized list stops with the first value too many.
    const auto bound = [&](int depth, Record::parse_event_t event, Record&) {
        const bool completesValue = event == Record::parse_event_t::value
                                    || event == Record::parse_event_t::object_end
                                    || event == Record::parse_event_t::array_end;
        if (!completesValue || depth == 0)
            return true;
        if (depth == 1 && ++records > maxRecords)
            throw ServiceError("the record list holds more than " + std::to_string(maxRecords) + " records");
        if (++values > maxValues)
            throw ServiceError("the record list holds more than " + std::to_string(maxValues) + " values");
        return true;
    };
    Record array;
    try {
        array = Record::parse(json, bound);
    } catch (const Record::exception& e) {
        throw ServiceError(std::string("record list is no JSON array: ") + e.what());
    }
    if (!array.is_array())
        throw ServiceError("record list is no JSON array");
    // Moved out, not copied: copying a JSON value recurses, and a deeply nested reply would
    // overflow the stack.
    std::vector<Record> elements;
    elements.reserve(array.size());
    for (Record& element : array)
        elements.push_back(std::move(element));
    return elements;
}

std::string cookieUserId(const std::string& cookie)
{
    return extractBetween(cookie, "DedeUserID=", ";");
}

std::string cookieCsrf(const std::string& cookie)
{
    return extractBetween(cookie, "tavo_jct=", ";");
}
