// The string-aware cut of a service reply and the bounded parse of its piece, on arbitrary text:
// the cut against a plain reference of where markers count, the plain cut wherever no marker
// stands inside a string, and the bound against the parsed tree.
//
// Input: one byte picking the marker pair, one byte giving the record bound, then the reply text.
#include "Cutting.h"
#include "FuzzChecks.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

namespace {

struct MarkerPair {
    const char* first;
    const char* second;
};
// The cuts the window makes: the group list and later pages, the first page, the avatar address.
const MarkerPair replyMarkers[] = {{"[", "]"}, {":[", "]}"}, {"\"face\":\"", "\",\""}};

// For each byte, whether it is the content of a JSON string literal; written apart from the cut.
std::vector<bool> stringContent(const std::string& text)
{
    std::vector<bool> content(text.size(), false);
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!inString) {
            inString = text[i] == '"';
        } else if (text[i] == '"') {
            inString = false;
        } else {
            content[i] = true;
            if (text[i] == '\\' && i + 1 < text.size())
                content[++i] = true;
        }
    }
    return content;
}

// The first occurrence of `marker` at or after `from` whose first byte is no string content.
std::size_t countingAt(const std::string& text, const std::vector<bool>& content, const std::string& marker,
                       std::size_t from)
{
    for (auto at = text.find(marker, from); at != std::string::npos; at = text.find(marker, at + 1))
        if (!content[at])
            return at;
    return std::string::npos;
}

bool everyOccurrenceCounts(const std::string& text, const std::vector<bool>& content, const std::string& marker)
{
    for (auto at = text.find(marker); at != std::string::npos; at = text.find(marker, at + 1))
        if (content[at])
            return false;
    return true;
}

std::optional<std::string> checkedReplyCut(const std::string& text, const std::string& first, const std::string& second)
{
    const std::vector<bool> content = stringContent(text);
    const auto start = countingAt(text, content, first, 0);
    std::optional<std::string> cut;
    try {
        cut = extractReplyBetween(text, first, second);
    } catch (const ServiceError&) {
    }
    require(cut.has_value() == (start != std::string::npos), "the cut throws exactly when no first marker counts");
    if (everyOccurrenceCounts(text, content, first) && everyOccurrenceCounts(text, content, second))
        checkedCut(text, first, second, [&] { return extractReplyBetween(text, first, second); });
    if (!cut)
        return cut;

    const auto begin = start + first.size();
    const auto pieceEnd = std::min(countingAt(text, content, first, begin), text.size());
    const auto secondAt = countingAt(text, content, second, begin);
    const bool secondInPiece = secondAt != std::string::npos && secondAt + second.size() <= pieceEnd;
    require(*cut == text.substr(begin, (secondInPiece ? secondAt : pieceEnd) - begin),
            "the cut runs from the first counting first marker to the first counting second one in the piece");
    return cut;
}

// Every value below the array, counted over the tree without recursion.
std::size_t valuesBelow(const Record& array)
{
    std::size_t values = 0;
    std::vector<const Record*> open = {&array};
    while (!open.empty()) {
        const Record* value = open.back();
        open.pop_back();
        if (!value->is_structured())
            continue;
        for (const Record& element : *value) {
            ++values;
            open.push_back(&element);
        }
    }
    return values;
}

void checkBoundedParse(const std::string& cut, std::size_t maxRecords)
{
    std::optional<std::vector<Record>> all;
    try {
        all = parseRecordArray(cut);
    } catch (const ServiceError&) {
    }
    std::optional<std::vector<Record>> bounded;
    try {
        bounded = parseRecordArray(cut, maxRecords);
    } catch (const ServiceError&) {
    }
    if (!all) {
        require(!bounded, "a bound never makes a list parse");
        return;
    }
    const Record array(*all);
    const bool within = all->size() <= maxRecords && valuesBelow(array) <= maxRecords * valuesPerRecord;
    require(bounded.has_value() == within, "the bound refuses exactly the lists over it");
    if (bounded)
        require(*bounded == *all, "a bound changes nothing it lets through");
    try {
        const Record plain = Record::parse("[" + cut + "]");
        require(array == plain, "text the JSON reader takes as it is parses unchanged");
    } catch (const Record::exception&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const MarkerPair& markers = replyMarkers[data[0] % std::size(replyMarkers)];
    const std::size_t maxRecords = data[1] % 8;
    const std::string text(reinterpret_cast<const char*>(data) + 2, size - 2);
    if (const auto cut = checkedReplyCut(text, markers.first, markers.second))
        checkBoundedParse(*cut, maxRecords);
    return 0;
}
