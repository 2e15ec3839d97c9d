/*
 * Takes the character classes from a locale in the tests' own folder, then puts back "C".
 */
#include "LatinLocale.h"

#include <stdlib.h>

#include <clocale>

namespace testsupport {

LatinLocale::LatinLocale()
{
    // glibc's setlocale searches LOCPATH, so it is set first.
    setenv("LOCPATH", TAVO_TEST_LOCALE_DIR, 1);
    active_ = std::setlocale(LC_CTYPE, "de_DE.ISO-8859-1") != nullptr;
}

LatinLocale::~LatinLocale()
{
    std::setlocale(LC_CTYPE, "C");
    unsetenv("LOCPATH");
}

std::string LatinLocale::missing() const
{
    return std::string("the test locale in ") + TAVO_TEST_LOCALE_DIR + " is missing";
}

}  // namespace testsupport
