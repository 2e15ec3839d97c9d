#include "UpRow.h"

#include "ServiceError.h"

UpRow UpRow::fromRecord(const Record& record)
{
    std::string uname = recordText(record, "uname");
    const std::int64_t mid = recordInteger(record, "mid");
    // The id goes back to the service in an unfollow request; only digits may stand in it.
    if (mid < 0)
        throw ServiceError("member \"mid\" is negative");
    return UpRow{std::move(uname), std::to_string(mid)};
}
