#include "LatinLocale.h"

#include <clocale>

namespace testsupport {

namespace {

// Windows' Western European code page, a superset of Latin-1.
constexpr const char* latinLocale = "German_Germany.1252";

}  // namespace

LatinLocale::LatinLocale() : active_(std::setlocale(LC_CTYPE, latinLocale) != nullptr)
{
}

LatinLocale::~LatinLocale()
{
    std::setlocale(LC_CTYPE, "C");
}

std::string LatinLocale::missing() const
{
    return std::string("the system has no locale ") + latinLocale;
}

}  // namespace testsupport
