// A page reply on its way to the account table: decoded by its declared charset, cut with the
// markers of the first page and with those of the later pages, parsed, and built into rows.
//
// Input: one byte picking the declared charset, then the reply body.
#include "Cutting.h"
#include "FuzzChecks.h"
#include "TextDecoding.h"
#include "UpRow.h"

#include <cstddef>
#include <cstdint>
#include <iterator>

namespace {

// Eight names, so that the digits '0' to '7' pick them in order.
const char* const charsets[] = {"", "UTF-8", "GBK", "GB18030", "ISO-8859-1", "UTF-16LE", "BIG5", "no-such-charset"};
static_assert('0' % std::size(charsets) == 0, "the digits pick the charsets in order");

struct MarkerPair {
    const char* first;
    const char* second;
};
const MarkerPair pageMarkers[] = {{":[", "]}"}, {"[", "]"}};

std::string decoded(const std::string& body, const std::string& charset)
{
    const std::string contentType = "application/json" + (charset.empty() ? "" : "; charset=" + charset);
    const std::string text = decodeToUtf8(body, charsetOf(contentType));
    require(isUtf8(text), "a decoded body is well-formed UTF-8");
    if ((charset.empty() || charset == "UTF-8") && isUtf8(body))
        require(text == body, "a well-formed UTF-8 body decodes unchanged");
    return text;
}

void checkRows(const std::string& text, const MarkerPair& markers)
{
    std::vector<Record> records;
    try {
        records = parseRecordArray(extractReplyBetween(text, markers.first, markers.second));
    } catch (const ServiceError&) {
        return;
    }
    for (const Record& record : records) {
        try {
            const UpRow row = UpRow::fromRecord(record);
            const std::size_t digits = row.mid.rfind('-', 0) == 0 ? 1 : 0;
            require(row.mid.size() > digits && row.mid.find_first_not_of("0123456789", digits) == std::string::npos,
                    "an account id is decimal digits, perhaps after a minus sign");
            require(row.mid == record.at("mid").dump(), "an account id keeps every digit the reply sent");
            require(isUtf8(row.uname), "an account name is well-formed UTF-8");
        } catch (const ServiceError&) {
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string charset = charsets[data[0] % std::size(charsets)];
    const std::string text = decoded(std::string(reinterpret_cast<const char*>(data) + 1, size - 1), charset);
    for (const MarkerPair& markers : pageMarkers)
        checkRows(text, markers);
    return 0;
}
