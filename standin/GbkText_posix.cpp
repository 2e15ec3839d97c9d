/*
 * Converts in a single iconv call into a buffer sized beforehand, and throws if that call fails.
 */
#include "GbkText.h"

#include <iconv.h>

#include <memory>
#include <stdexcept>

namespace {

struct IconvClose {
    void operator()(void* cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};

}  // namespace

std::string toGbk(const std::string& utf8)
{
    const iconv_t cd = iconv_open("GBK//TRANSLIT", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error("no GBK converter");
    const std::unique_ptr<void, IconvClose> converter(cd);
    // GBK takes at most two bytes for a character and UTF-8 at least one.
    std::string out(utf8.size() * 2 + 16, '\0');
    char* in = const_cast<char*>(utf8.data());
    std::size_t inLeft = utf8.size();
    char* outPtr = out.data();
    std::size_t outLeft = out.size();
    if (iconv(cd, &in, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1))
        throw std::runtime_error("text does not convert to GBK");
    // Cuts the unused tail: "测试" is 6 bytes in, 28 reserved, 4 kept.
    out.resize(out.size() - outLeft);
    return out;
}
