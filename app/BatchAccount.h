#pragma once

#include <string>

// One account of a batch, copied out of the account table: its id and the name on show (UTF-8).
struct BatchAccount {
    std::string mid;
    std::string name;
};
