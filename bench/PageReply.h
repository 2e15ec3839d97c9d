#pragma once

#include <cstddef>
#include <string>

// The stand-in service's reply to a first-page request of a group, as fetchTagPage hands it on,
// grown to `count` records. Records beyond the stand-in's own 50 copy them in turn with fresh
// account ids, so every size has the stand-in's record layout, escapes and names.
std::string pageReply(std::size_t count);

// The markers that cut the records out of a first page.
inline const std::string firstPageFirst = ":[";
inline const std::string firstPageSecond = "]}";
