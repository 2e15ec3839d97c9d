#pragma once

#include <string>

namespace testsupport {

// A Latin-1 locale as the process's character classes while it lives, as the application sets
// its locale: the build's de_DE.ISO-8859-1, or Windows' code page 1252. Set up before any other
// thread runs and gone after.
class LatinLocale {
public:
    LatinLocale();
    ~LatinLocale();
    LatinLocale(const LatinLocale&) = delete;
    LatinLocale& operator=(const LatinLocale&) = delete;

    bool active() const { return active_; }
    // Why it could not be set.
    std::string missing() const;

private:
    bool active_ = false;
};

}  // namespace testsupport
