#include "BrowserHome.h"

#include "ChildProcess.h"
#include "LoginSite.h"
#include "../TestService.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace {

constexpr std::chrono::seconds certutilLimit{30};

// As Firefox 153 writes it on its first start in a new home: the legacy profile is the
// `Default=1` one, the installation's own the [Install…] section's `Default=`.
constexpr const char* firefoxFolder = ".config/mozilla/firefox";
constexpr const char* legacyProfile = "3nq0b2x7.default";
constexpr const char* installProfile = "k5v8dq1w.default-esr";
const std::string profilesIni = std::string(R"([Profile1]
Name=default
IsRelative=1
Path=)") + legacyProfile + R"(
Default=1

[Profile0]
Name=default-esr
IsRelative=1
Path=)" + installProfile + R"(

[General]
StartWithLastProfile=1
Version=2

[Install3B6073811A6ABF12]
Default=)" + installProfile + R"(
Locked=1
)";

// Quiet and quick: every host name to this machine, nothing fetched from elsewhere, no pages of
// a first start.
constexpr const char* firefoxPrefs = R"(user_pref("network.dns.forceResolve", "127.0.0.1");
user_pref("network.trr.mode", 5);
user_pref("network.captive-portal-service.enabled", false);
user_pref("network.connectivity-service.enabled", false);
user_pref("browser.shell.checkDefaultBrowser", false);
user_pref("browser.startup.homepage_override.mstone", "ignore");
user_pref("browser.aboutwelcome.enabled", false);
user_pref("startup.homepage_welcome_url", "");
user_pref("datareporting.policy.dataSubmissionEnabled", false);
user_pref("datareporting.healthreport.uploadEnabled", false);
user_pref("toolkit.telemetry.reportingpolicy.firstRun", false);
user_pref("app.normandy.enabled", false);
user_pref("app.update.disabledForTesting", true);
user_pref("extensions.update.enabled", false);
user_pref("extensions.getAddons.cache.enabled", false);
user_pref("media.gmp-manager.updateEnabled", false);
user_pref("services.settings.server", "data:,#remote-settings-dummy/v1");
user_pref("browser.safebrowsing.malware.enabled", false);
user_pref("browser.safebrowsing.phishing.enabled", false);
user_pref("browser.safebrowsing.downloads.enabled", false);
user_pref("browser.safebrowsing.blockedURIs.enabled", false);
user_pref("security.OCSP.enabled", 0);
user_pref("dom.push.connection.enabled", false);
user_pref("browser.newtabpage.enabled", false);
)";

std::string hostResolverRules()
{
    std::string rules;
    for (const std::string& host : LoginSite::hostNames())
        rules += (rules.empty() ? "" : ", ") + std::string("MAP ") + host + " 127.0.0.1";
    return rules;
}

void writeFile(const std::string& file, const std::string& text)
{
    std::ofstream out(file, std::ios::binary);
    out << text;
    if (!out.flush())
        throw std::runtime_error("cannot write " + file);
}

}  // namespace

BrowserHome::BrowserHome() = default;

std::string BrowserHome::logFile(const std::string& name) const
{
    return path() + "/" + name + ".log";
}

BrowserPlaces BrowserHome::places() const
{
    BrowserPlaces places;
    places.home = path();
    return places;
}

std::vector<std::string> BrowserHome::environment(bool withSessionBus) const
{
    std::vector<std::string> variables = {"HOME=" + path(), "LANG=C.UTF-8"};
    for (const char* name : {"PATH", withSessionBus ? "DBUS_SESSION_BUS_ADDRESS" : nullptr})
        if (const char* value = name ? std::getenv(name) : nullptr)
            variables.push_back(std::string(name) + "=" + value);
    return variables;
}

std::string BrowserHome::makeFirefoxProfile() const
{
    const std::string root = path() + "/" + firefoxFolder;
    const std::string profile = root + "/" + installProfile;
    for (const std::string& folder :
         {path() + "/.config", path() + "/.config/mozilla", root, root + "/" + legacyProfile, profile})
        makeFolder(folder);
    writeFile(root + "/profiles.ini", profilesIni);
    writeFile(profile + "/user.js", firefoxPrefs);
    trustTestAuthority(profile);
    return profile;
}

std::string BrowserHome::makeChromiumUserData() const
{
    for (const char* folder : {"/.pki", "/.pki/nssdb", "/.config"})
        makeFolder(path() + folder);
    trustTestAuthority(path() + "/.pki/nssdb");
    return path() + "/.config/chromium";
}

void BrowserHome::makeFolder(const std::string& folder) const
{
    if (mkdir(folder.c_str(), 0700) != 0)
        throw std::runtime_error("cannot make " + folder);
}

void BrowserHome::trustTestAuthority(const std::string& nssFolder) const
{
    const std::string certutil = programOnPath("certutil");
    if (certutil.empty())
        throw std::runtime_error("certutil is not installed (libnss3-tools)");
    const std::string database = "sql:" + nssFolder;
    const std::string log = logFile("certutil");
    runToEnd({certutil, "-N", "-d", database, "--empty-password"}, environment(false), log, certutilLimit);
    runToEnd({certutil, "-A", "-d", database, "-n", "Tavo test authority", "-t", "C,,", "-i",
              testsupport::certificateFile("ca.pem")},
             environment(false), log, certutilLimit);
}

std::vector<std::string> firefoxCommand(const std::string& program, const std::string& profile, const std::string& url)
{
    return {program, "--headless", "--no-remote", "--profile", profile, url};
}

std::vector<std::string> chromiumCommand(const std::string& program, const std::string& userData,
                                         const std::string& passwordStore, const std::string& url)
{
    // Nothing fetched of its own (updates, sync, field trials): the stand-in's is the only
    // traffic. As root it runs only without its sandbox.
    return {program, "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
            "--disable-background-networking", "--disable-component-update", "--disable-sync",
            "--password-store=" + passwordStore, "--user-data-dir=" + userData,
            "--host-resolver-rules=" + hostResolverRules(), "--dump-dom", url};
}
