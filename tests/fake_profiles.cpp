// Writes two browser profiles under a fake home, each with a login to the stand-in at HOST, for
// the README's pictures of the cookie read from the browser (scripts/screenshot.sh): Firefox's
// default-release with the sample's login, and Chromium's profile 工作 with another account's.
// Usage: tavo-fake-profiles HOME HOST
#include "BrowserStores.h"
#include "SampleData.h"

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

namespace {

using browserstores::TestCookie;

// The stand-in's host-only cookies, in the order of the sample's line.
std::vector<TestCookie> sampleLogin(const std::string& host)
{
    const SampleData sample = SampleData::standard();
    return {{host, "DedeUserID", sample.userId},
            {host, "tavo_session", sample.sessionToken},
            {host, "tavo_jct", sample.csrfToken},
            {host, "sid", "fake0sid"}};
}

}  // namespace

int main(int argc, char* argv[])
try {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s HOME HOST\n", argv[0]);
        return 2;
    }
    const std::string home = argv[1];
    const std::string host = argv[2];
    browserstores::addFirefoxProfile(browserstores::firefoxRoot(home), "default-release", sampleLogin(host));
    browserstores::addChromiumProfile(browserstores::chromiumRoot(home), "Profile 1", "工作",
                                      browserstores::loginCookies(host, "43"));
    return 0;
}
catch (const std::exception& e) {
    std::fprintf(stderr, "tavo-fake-profiles: %s\n", e.what());
    return 1;
}
