#include "UpRow.h"

UpRow UpRow::fromRecord(const Record& record)
{
    std::string uname = recordText(record, "uname");
    return UpRow{std::move(uname), recordIntegerText(record, "mid")};
}
