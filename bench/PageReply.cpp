#include "PageReply.h"

#include "Cutting.h"
#include "ServiceClient.h"
#include "support/TestService.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace {

// A group of the standard sample whose first page is full.
constexpr std::int64_t fullGroup = 101;
constexpr std::int64_t firstGrownId = 50000001;

}  // namespace

std::string pageReply(std::size_t count)
{
    testsupport::TestService tavo;
    const ServiceClient client(tavo.settings());
    const std::string reply = client.fetchTagPage(tavo.cookie(), tavo.service.data().userId, fullGroup, 1);

    const auto recordsBegin = reply.find(firstPageFirst);
    // The last closing marker is sought, since the same characters may also occur inside a record.
    const auto recordsEnd = reply.rfind(firstPageSecond);
    if (recordsBegin == std::string::npos || recordsEnd == std::string::npos || recordsEnd < recordsBegin)
        throw std::runtime_error("the stand-in's page reply has no record list");
    const std::string head = reply.substr(0, recordsBegin + firstPageFirst.size());
    const std::string tail = reply.substr(recordsEnd);

    // Ordered, so that the members keep the stand-in's order when written out again.
    const auto records = nlohmann::ordered_json::parse("[" + extractReplyBetween(reply, firstPageFirst, firstPageSecond) + "]");
    if (records.size() != static_cast<std::size_t>(ServiceClient::pageSize))
        throw std::runtime_error("the stand-in's first page does not hold a full page");

    std::string grown = head;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0)
            grown += ',';
        // A count below the page size cuts the list short, and 0 leaves it empty.
        if (i < records.size()) {
            grown += records[i].dump();
            continue;
        }
        nlohmann::ordered_json copy = records[i % records.size()];
        // With a page of 50, record 50 copies record 0 under the id 50000051. Adding the running
        // index keeps the ids of the copies distinct.
        copy["mid"] = firstGrownId + static_cast<std::int64_t>(i);
        grown += copy.dump();
    }
    return grown + tail;
}
