#pragma once

// The Chromium-family browsers whose keys the keyring tests look up, and their logins with values
// sealed by a key from the keyring (v11), under a search's fake home.

#include "BrowserSearchRun.h"
#include "BrowserStores.h"

#include <string>

namespace keyringbrowsers {

inline std::string line(const std::string& userId)
{
    return "DedeUserID=" + userId + "; tavo_jct=csrf0" + userId + "; SESSDATA=session0" + userId;
}

inline browserstores::ChromiumStoreOptions v11(const std::string& password)
{
    browserstores::ChromiumStoreOptions options;
    options.prefix = "v11";
    options.password = password;
    return options;
}

// The user-data folders of the browsers these tests write, under a fake home.
struct Browser {
    std::string name;
    std::string userData;
};
inline const Browser chromium{"Chromium", ".config/chromium"};
inline const Browser chrome{"Google Chrome", ".config/google-chrome"};
inline const Browser edge{"Microsoft Edge", ".config/microsoft-edge"};  // Chromium's keyring entry
inline const Browser brave{"Brave", ".config/BraveSoftware/Brave-Browser"};
inline const Browser vivaldi{"Vivaldi", ".config/vivaldi"};  // Chrome's keyring entry
inline const Browser opera{"Opera", ".config/opera"};        // Chromium's keyring entry

inline void addLogin(const browsersearch::SearchRun& run, const Browser& browser, const std::string& userId,
                     const browserstores::ChromiumStoreOptions& options = {})
{
    browserstores::addChromiumProfile(run.home.path() + "/" + browser.userData, "Default", "Person 1",
                                      browserstores::loginCookies(".tavo.com", userId), options);
}

}  // namespace keyringbrowsers
