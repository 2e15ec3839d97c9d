#pragma once

#include <string>

// UTF-8 text written in GBK, as a server in China might send it. Characters GBK lacks (emoji)
// become "?", as such a server would do. Throws std::runtime_error if the system cannot convert.
std::string toGbk(const std::string& utf8);
