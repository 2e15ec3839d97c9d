#pragma once

#include "Record.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What outlives one action of the window; all empty or zero at start. Texts are UTF-8.
struct SessionState {
    std::string cookie;               // the cookie field's text at the last press of "确认"
    std::string userid;               // cut from `cookie`
    std::vector<TagRecord> tagData;   // the follow groups, in response order
    std::int64_t tagid = 0;           // the group opened last
    int page = 0;                     // the 1-based page requested last
    // The user id of the cookie that the page on show was loaded with: the account it belongs to.
    // None before a page, or when that cookie held no user id.
    std::optional<std::string> pageUserid;
};
