// extractBetween then parseRecordArray on arbitrary text and markers, and the member lookups a
// group list makes on the records.
//
// Input: the first marker, a line feed, the second marker, a line feed, then the reply text. The
// system's markers hold no line feed, and this keeps the seed files readable.
#include "Cutting.h"
#include "FuzzChecks.h"

#include <cstddef>
#include <cstdint>

namespace {

// Reads a record as the group list does; a lookup may fail, but only with ServiceError.
void readGroup(const Record& record)
{
    try {
        recordText(record, "name");
    } catch (const ServiceError&) {
    }
    try {
        const std::string id = recordIntegerText(record, "tagid");
        require(!id.empty() && id.find_first_not_of("0123456789", id[0] == '-' ? 1 : 0) == std::string::npos,
                "a group id is decimal digits, perhaps after a minus sign");
    } catch (const ServiceError&) {
    }
}

void parseCut(const std::string& cut)
{
    const bool blank = cut.find_first_not_of(" \t\n\r") == std::string::npos;
    std::vector<Record> records;
    try {
        records = parseRecordArray(cut);
    } catch (const ServiceError&) {
        require(!blank, "a cut of white space only parses");
        return;
    }
    require(!blank || records.empty(), "a cut of white space only gives no records");
    for (const Record& record : records)
        readGroup(record);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const auto firstEnd = input.find('\n');
    const auto secondEnd = firstEnd == std::string::npos ? firstEnd : input.find('\n', firstEnd + 1);
    if (secondEnd == std::string::npos)
        return 0;
    const std::string first = input.substr(0, firstEnd);
    const std::string second = input.substr(firstEnd + 1, secondEnd - firstEnd - 1);
    if (first.empty() || second.empty())  // the system never cuts with an empty marker
        return 0;
    const std::string text = input.substr(secondEnd + 1);

    const auto cut = checkedCut(text, first, second, [&] { return extractBetween(text, first, second); });
    if (cut)
        parseCut(*cut);
    return 0;
}
