// The user id and the CSRF token cut out of arbitrary pasted cookie text.
#include "Cutting.h"
#include "FuzzChecks.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string cookie(reinterpret_cast<const char*>(data), size);
    checkedCut(cookie, "DedeUserID=", ";", [&] { return cookieUserId(cookie); });
    checkedCut(cookie, "tavo_jct=", ";", [&] { return cookieCsrf(cookie); });
    return 0;
}
