// The Chromium family on Windows seals its cookies to the browser itself: a browser that is there
// is reported as sealed, and its store is never opened.

#include "BrowserSearchRun.h"

#include <gtest/gtest.h>

namespace {

using namespace browsersearch;
using namespace browserstores;

TEST(ChromiumOnWindows, IsSealedWhereInstalledAndElseNotInstalled)
{
    SearchRun run;
    const auto places = run.places();
    addChromiumProfile(chromiumRootInLocalAppData(places.localAppData), "Default", "Person 1",
                       loginCookies(".tavo.com", "42"));
    writeTextFile(places.localAppData + "/Google/Chrome/User Data/Local State", "{}");
    writeTextFile(places.appData + "/Opera Software/Opera Stable/Local State", "{}");

    const auto found = run.search();
    EXPECT_TRUE(found.logins.empty());
    EXPECT_EQ(outcomeOf(found, "Chromium"), miss(Why::Sealed));
    EXPECT_EQ(outcomeOf(found, "Google Chrome"), miss(Why::Sealed));
    EXPECT_EQ(outcomeOf(found, "Opera"), miss(Why::Sealed));
    EXPECT_EQ(outcomeOf(found, "Microsoft Edge"), miss(Why::NotInstalled));
}

}  // namespace
