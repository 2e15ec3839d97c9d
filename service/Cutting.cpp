#include "Cutting.h"

#include "ServiceError.h"
#include "TextDecoding.h"

#include <algorithm>
#include <optional>

namespace {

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

// Whether a character of a JSON text is the content of a string literal, kept up going forward
// from the start of the text: a quote opens or closes a literal unless a backslash inside that
// literal escapes it.
struct StringState {
    bool inString = false;
    bool escaped = false;

    // Whether `c`, the character at the current position, is string content.
    bool isContent(char c) const { return inString && (escaped || c != '"'); }

    void step(char c)
    {
        if (!inString)
            inString = c == '"';
        else if (escaped)
            escaped = false;
        else if (c == '\\')
            escaped = true;
        else if (c == '"')
            inString = false;
    }
};

// Walks a reply forward from its start. An occurrence of a marker counts when its first
// character is no string content: it lies outside every literal, or it is a quote that opens or
// closes one. So the markers that begin with a quote ("face":" and ",") still match at the quotes
// around a member, while a "[", "]}" or escaped "," inside a name never matches.
class ReplyWalk {
public:
    explicit ReplyWalk(const std::string& text) : text_(text) {}

    // Moves to the next occurrence of `marker` that counts and returns it; npos, at the end of
    // the text, if there is none.
    std::size_t find(const std::string& marker)
    {
        // The state lives in locals in the loop: this walk runs over every byte of a reply.
        StringState state = state_;
        std::size_t pos = pos_;
        for (; pos < text_.size(); ++pos) {
            const char c = text_[pos];
            if (c == marker[0] && !state.isContent(c) && text_.compare(pos, marker.size(), marker) == 0)
                break;
            state.step(c);
        }
        pos_ = pos;
        state_ = state;
        return pos < text_.size() ? pos : std::string::npos;
    }

    void moveTo(std::size_t target)
    {
        StringState state = state_;
        for (; pos_ < target; ++pos_)
            state.step(text_[pos_]);
        state_ = state;
    }

private:
    const std::string& text_;
    std::size_t pos_ = 0;
    StringState state_;
};

bool isJsonSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Refuses a JSON array holding more than `maxRecords` elements, or more than `maxValues` values
// at every depth, before anything is built: read off the text, stopping at the first value too
// many. Exact for valid JSON; other text fails the parse that follows anyway.
void requireWithinBounds(const std::string& array, std::size_t maxRecords, std::size_t maxValues)
{
    std::size_t records = 0;
    std::size_t values = 0;
    std::size_t depth = 0;
    bool opened = false;  // the last token opened a container: a value that follows is its first
    StringState state;
    const auto countValue = [&] {
        if (depth == 1 && ++records > maxRecords)
            throw ServiceError("the record list holds more than " + std::to_string(maxRecords) + " records");
        if (++values > maxValues)
            throw ServiceError("the record list holds more than " + std::to_string(maxValues) + " values");
    };
    for (const char c : array) {
        const bool token = !state.inString && !isJsonSpace(c);  // an opening quote included
        state.step(c);
        if (!token)
            continue;
        if (opened && c != ']' && c != '}')
            countValue();
        opened = c == '[' || c == '{';
        if (opened)
            ++depth;
        else if ((c == ']' || c == '}') && depth > 0)
            --depth;
        else if (c == ',')
            countValue();
    }
}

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
    // JSON never holds a raw NUL, and the reader takes one for the end of the text: "1]" NUL "x"
    // would read as one array with nothing after it.
    if (json.find('\0') != std::string::npos)
        throw ServiceError("record list holds a NUL byte");
    replaceLoneSurrogateEscapes(json);
    if (maxRecords != unboundedRecords)
        requireWithinBounds(json, maxRecords, valueBound(maxRecords));
    Record array;
    try {
        array = Record::parse(json);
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

std::string cookieUserId(const std::string& cookie)
{
    return extractBetween(cookie, "DedeUserID=", ";");
}

std::string cookieCsrf(const std::string& cookie)
{
    return extractBetween(cookie, "tavo_jct=", ";");
}

bool isSendableHeaderText(const std::string& text)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = utf8SequenceLength(text, i);
        const bool c0OrDel = length == 1 && (byte(i) < 0x20 || byte(i) == 0x7F);
        const bool c1 = length == 2 && byte(i) == 0xC2 && byte(i + 1) <= 0x9F;  // U+0080 to U+009F
        if (length == 0 || c0OrDel || c1)
            return false;
        i += length;
    }
    return true;
}
