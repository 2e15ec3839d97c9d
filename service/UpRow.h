#pragma once

#include "Record.h"

#include <string>

// One followed account as a row of the account table.
struct UpRow {
    std::string uname;
    std::string mid;  // decimal text, a "-" before a negative id; sent back to the service as the account id

    // Throws ServiceError unless `uname` is a string and `mid` an integer.
    static UpRow fromRecord(const Record& record);
};
