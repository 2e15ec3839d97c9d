// The end of the X session reaching the running program from a real session manager, Debian's
// xsm, on a virtual display of the test's own (Xvfb): the program is its client through
// SESSION_MANAGER, as under any desktop that speaks the X session protocol. During a batch the
// logout stops it as SIGTERM does (the request under way keeps its second, nothing more goes
// out), the record goes to standard error and the program ends; outside a batch it quits as
// usual. Either way the session manager is not left waiting: it ends too, as a logout's last
// step. Skipped where xsm, its iceauth or Xvfb is not installed.
#include "ChildProcess.h"
#include "FaultListener.h"
#include "ScratchFolder.h"
#include "support/ProgramChild.h"
#include "support/QuitScenario.h"
#include "support/TestService.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace {

using namespace std::chrono_literals;
using namespace quitscenario;

// How long the program and the session manager may take to end after the logout: a few seconds,
// the stop's grace among them.
constexpr auto endBound = 5s;

std::string textOf(const std::string& path)
{
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// This process's environment, less the session and display it may run in, plus `settings`.
std::vector<std::string> environmentWith(const std::vector<std::string>& settings)
{
    std::vector<std::string> environment = settings;
    for (char** entry = environ; *entry; ++entry) {
        bool replaced = std::strncmp(*entry, "SESSION_MANAGER=", 16) == 0;
        for (const std::string& setting : settings)
            replaced = replaced || sameName(*entry, setting);
        if (!replaced)
            environment.emplace_back(*entry);
    }
    return environment;
}

// An X session of the test's own: a virtual display, and xsm managing a session on it in a home
// folder of its own, which it starts with one program: a script that writes down the address
// xsm hands its clients in SESSION_MANAGER.
class XSession {
public:
    XSession(const std::string& display, const std::string& manager, const std::string& xdotool)
        : home_("tavo-xsession"), homePath_(home_.path().u8string()), xdotool_(xdotool)
    {
        display_.emplace(std::vector<std::string>{display, "-displayfd", "1", "-nolisten", "tcp", "-screen", "0",
                                                  "1024x768x24"},
                         homePath_ + "/display.log");
        EXPECT_TRUE(waitUntil([this] { return !displayName().empty(); }, 20s)) << logTail(homePath_ + "/display.log");
        const std::string address = homePath_ + "/session-manager";
        std::ofstream(homePath_ + "/write-address") << "#!/bin/sh\nprintf '%s' \"$SESSION_MANAGER\" > '" << address
                                                      << ".new' && mv '" << address << ".new' '" << address << "'\n";
        std::filesystem::permissions(homePath_ + "/write-address", std::filesystem::perms::owner_all);
        std::ofstream(homePath_ + "/.xsmstartup") << homePath_ << "/write-address\n";
        // Its log line by line (stdbuf), so that the test can follow it: it tells when a client joins.
        manager_.emplace(std::vector<std::string>{programOnPath("stdbuf"), "-oL", manager, "-verbose"},
                         clientEnvironment(), homePath_ + "/xsm.log");
        EXPECT_TRUE(waitUntil([this, address] { return !textOf(address).empty(); }, 20s)) << managerLog();
        address_ = textOf(address);
    }

    // What a client of this session runs with.
    std::vector<std::string> clientSettings() const
    {
        std::vector<std::string> settings = ownSettings();
        settings.push_back("SESSION_MANAGER=" + address_);
        settings.push_back("QT_QPA_PLATFORM=xcb");
        return settings;
    }

    // The user logs out, saving the session, as xsm documents it: SIGTERM makes it shut the
    // session down with a checkpoint, save type local and no interaction.
    void signalLogout() const { manager_->signal(SIGTERM); }

    // The same through its window, as a user does it: Shutdown, With Checkpoint, a name for the
    // session, Return. Its dialog then asks the clients to save their data too (save type Both)
    // and lets them interact (Any), where Qt 5 on its own would close every window and, refused,
    // cancel the logout. xsm's widgets have no names to find them by: its main window holds
    // Client List, Session Log, Checkpoint and Shutdown two by two, Shutdown's menu opens right
    // below it with With Checkpoint first, and the dialog's name field takes the keys and Return
    // confirms (its app-defaults). The program's windows share the display, which has no window
    // manager: xsm's are raised and given the keys first. Return is pressed in a call of its own,
    // through the keyboard as a user presses it: chained after the search, xdotool would send it
    // to the dialog's window as a synthetic event, which the dialog does not take.
    void clickLogout() const
    {
        const std::string geometry = homePath_ + "/xsm-window";
        runToEnd({xdotool_, "search", "--sync", "--name", "^xsm: ", "windowraise", "getwindowgeometry", "--shell"},
                 clientEnvironment(), geometry, 10s);
        const int width = shellValue(geometry, "WIDTH");
        const int height = shellValue(geometry, "HEIGHT");
        const std::string x = std::to_string(shellValue(geometry, "X") + width * 3 / 4);
        const int top = shellValue(geometry, "Y");
        runToEnd({xdotool_, "mousemove", x, std::to_string(top + height * 3 / 4), "mousedown", "1", "sleep", "0.3",
                  "mousemove", x, std::to_string(top + height + 6), "sleep", "0.3", "mouseup", "1"},
                 clientEnvironment(), homePath_ + "/xdotool.log", 10s);
        runToEnd({xdotool_, "search", "--sync", "--classname", "savePopup", "windowraise", "windowfocus", "--sync",
                  "mousemove", "--window", "%1", "20", "20", "sleep", "0.3", "type", "logout"},
                 clientEnvironment(), homePath_ + "/xdotool.log", 10s);
        runToEnd({xdotool_, "key", "Return"}, clientEnvironment(), homePath_ + "/xdotool.log", 10s);
    }

    bool endsWithin(std::chrono::milliseconds bound) { return manager_->waitForExit(bound); }
    std::string managerLog() const { return logTail(homePath_ + "/xsm.log"); }
    bool managerSaw(const std::string& text) const
    {
        return textOf(homePath_ + "/xsm.log").find(text) != std::string::npos;
    }

private:
    // The display's number, which Xvfb writes on a line of its own once it listens.
    std::string displayName() const
    {
        std::istringstream log(textOf(homePath_ + "/display.log"));
        for (std::string line; std::getline(log, line);)
            if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos)
                return ":" + line;
        return {};
    }

    // A `NAME=value` line of xdotool's --shell output.
    static int shellValue(const std::string& output, const std::string& name)
    {
        std::istringstream lines(textOf(output));
        for (std::string line; std::getline(lines, line);)
            if (line.rfind(name + "=", 0) == 0)
                return std::stoi(line.substr(name.size() + 1));
        throw std::runtime_error("xdotool did not tell " + name + ":\n" + textOf(output));
    }

    std::vector<std::string> clientEnvironment() const { return environmentWith(ownSettings()); }

    std::vector<std::string> ownSettings() const
    {
        return {"HOME=" + homePath_, "DISPLAY=" + displayName(), "ICEAUTHORITY=" + homePath_ + "/.ICEauthority"};
    }

    ScratchFolder home_;
    std::string homePath_;
    std::string xdotool_;
    std::optional<ChildProcess> display_;
    std::optional<ChildProcess> manager_;
    std::string address_;
};

struct Logout {
    const char* name;
    const char* script;  // the child program's: "batch", or "idle"
    void (XSession::*logOut)() const;
    int exitStatus;
    std::string record;  // on standard error
};

void PrintTo(const Logout& logout, std::ostream* out)
{
    *out << logout.name;
}

class ProgramLogout : public ::testing::TestWithParam<Logout> {
protected:
    void SetUp() override
    {
        display = programOnPath("Xvfb");
        manager = programOnPath("xsm");
        xdotool = programOnPath("xdotool");
        if (display.empty() || manager.empty() || xdotool.empty() || programOnPath("iceauth").empty())
            GTEST_SKIP() << "needs Xvfb, xsm, iceauth and xdotool (packages xvfb, x11-session-utils, "
                            "x11-xserver-utils, xdotool)";
    }

    std::string display;
    std::string manager;
    std::string xdotool;
};

TEST_P(ProgramLogout, EndsTheProgramAndTheSession)
{
    const Logout& c = GetParam();
    FaultListener listener(testsupport::trustedCertificates(), 5, {FaultListener::Fault::Hang, 1, false});
    XSession session(display, manager, xdotool);
    ASSERT_FALSE(HasFailure());
    ChildPlace place;
    place.environment = session.clientSettings();
    Child child(listener.baseUrl(), c.script, place);
    ASSERT_TRUE(waitUntil([&] { return session.managerSaw("REGISTER CLIENT"); }, 30s))
        << "the program did not join the session\n" << session.managerLog() << child.standardError();
    // The batch waits on its second unfollow, which is never answered; or the page is on show.
    const std::size_t unfollows = c.record.empty() ? 0 : 2;
    ASSERT_TRUE(waitUntil([&] { return listener.sent().size() == unfollows && listener.requestCount() >= 4; }, 60s))
        << child.standardError();

    const auto loggedOut = Clock::now();
    (session.*c.logOut)();
    const std::optional<int> status = child.waitFor(endBound);

    ASSERT_TRUE(status) << "still running\n" << session.managerLog();
    EXPECT_LT(Clock::now() - loggedOut, endBound);
    EXPECT_TRUE(session.endsWithin(endBound)) << "the session manager was left waiting\n" << session.managerLog();
    ASSERT_TRUE(WIFEXITED(*status)) << "ended by a signal: " << WTERMSIG(*status);
    const std::string record = child.standardError();
    EXPECT_EQ(WEXITSTATUS(*status), c.exitStatus) << record;
    EXPECT_NE(record.find(c.record), std::string::npos) << record;
    expectNoCookie(record);
    EXPECT_EQ(listener.sent().size(), unfollows) << "an unfollow went out after the logout";
}

INSTANTIATE_TEST_SUITE_P(
    Moments, ProgramLogout,
    ::testing::Values(Logout{"DuringABatch", "batch", &XSession::clickLogout, 128 + SIGTERM, stoppedRecord},
                      Logout{"DuringABatchBySignal", "batch", &XSession::signalLogout, 128 + SIGTERM, stoppedRecord},
                      Logout{"OutsideABatch", "idle", &XSession::clickLogout, 0, ""},
                      Logout{"OutsideABatchBySignal", "idle", &XSession::signalLogout, 0, ""}),
    [](const ::testing::TestParamInfo<Logout>& info) { return std::string(info.param.name); });

}  // namespace
