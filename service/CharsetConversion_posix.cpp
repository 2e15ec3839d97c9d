#include "CharsetConversion.h"

#include <iconv.h>

#include <cerrno>
#include <memory>

namespace {

struct IconvClose {
    void operator()(void* cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};
using IconvHandle = std::unique_ptr<void, IconvClose>;

IconvHandle openConverter(const std::string& charset)
{
    const iconv_t cd = iconv_open("UTF-8", charset.c_str());
    return IconvHandle(cd == reinterpret_cast<iconv_t>(-1) ? nullptr : cd);
}

std::string converted(iconv_t cd, const std::string& body)
{
    std::string out;
    std::string buffer(4096, '\0');
    char* in = const_cast<char*>(body.data());
    std::size_t inLeft = body.size();
    while (inLeft > 0) {
        char* outPtr = buffer.data();
        std::size_t outLeft = buffer.size();
        const std::size_t result = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer.data(), buffer.size() - outLeft);
        if (result != static_cast<std::size_t>(-1) || errno == E2BIG)
            continue;
        // An invalid sequence, or one cut off at the end: one replacement character per bad byte.
        out += replacementCharacter;
        ++in;
        --inLeft;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    return out;
}

}  // namespace

std::optional<std::string> convertedToUtf8(const std::string& body, const std::string& charset)
{
    const IconvHandle converter = openConverter(charset);
    if (!converter)
        return std::nullopt;
    return converted(static_cast<iconv_t>(converter.get()), body);
}
