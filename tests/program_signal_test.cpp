// SIGINT, SIGTERM and SIGHUP to the running program: outside a batch it quits as usual; during one
// it stops the batch, writes what the batch did to standard error and exits with 128 + the
// signal's number, without a word of the cookie. During a read of the browsers that waits on a
// keyring which never answers, a quit (SIGTERM, the window closed) ends the program at once, and
// neither that nor SIGKILL leaves anything anywhere the program could write.
#include "BrowserStores.h"
#include "FaultListener.h"
#include "QuitSignals.h"
#include "support/ProgramChild.h"
#include "support/QuitScenario.h"
#include "support/TestService.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace quitscenario;

struct Signal {
    const char* name;
    int number;
};

class ProgramSignal : public ::testing::TestWithParam<Signal> {
};

// The second of five unfollows hangs; the signal comes while it does.
TEST_P(ProgramSignal, MidBatchStopsWritesTheRecordAndExitsWithTheSignalsStatus)
{
    FaultListener listener(testsupport::trustedCertificates(), 5, {FaultListener::Fault::Hang, 1, false});
    Child child(listener.baseUrl(), "batch");
    ASSERT_TRUE(waitUntil([&] { return listener.sent().size() == 2; }, 60s)) << child.standardError();

    const auto signalled = Clock::now();
    child.signal(GetParam().number);
    const std::optional<int> status = child.waitFor(10s);

    ASSERT_TRUE(status) << "still running";
    EXPECT_LT(Clock::now() - signalled, 3s);
    ASSERT_TRUE(WIFEXITED(*status)) << "ended by a signal: " << WTERMSIG(*status);
    EXPECT_EQ(WEXITSTATUS(*status), 128 + GetParam().number);
    const std::string record = child.standardError();
    EXPECT_NE(record.find(stoppedRecord), std::string::npos) << record;
    expectNoCookie(record);
    EXPECT_EQ(listener.sent().size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Signals, ProgramSignal,
                         ::testing::Values(Signal{"Terminate", SIGTERM}, Signal{"Interrupt", SIGINT},
                                           Signal{"HangUp", SIGHUP}),
                         [](const ::testing::TestParamInfo<Signal>& info) { return std::string(info.param.name); });

TEST(ProgramSignalIdle, OutsideABatchQuitsNormally)
{
    FaultListener listener(testsupport::trustedCertificates(), 5, {});
    Child child(listener.baseUrl(), "idle");
    // The group list, the account information, the avatar and the page.
    ASSERT_TRUE(waitUntil([&] { return listener.requestCount() == 4; }, 60s)) << child.standardError();
    child.signal(SIGTERM);
    const std::optional<int> status = child.waitFor(10s);
    ASSERT_TRUE(status) << "still running";
    ASSERT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    expectNoCookie(child.standardError());
}

// A program started with SIGHUP ignored (under nohup) leaves it ignored; SIGTERM still quits it.
TEST(ProgramSignalIgnoredAtStart, StaysIgnored)
{
    FaultListener listener(testsupport::trustedCertificates(), 5, {});
    ChildPlace place;
    place.launcher = "/usr/bin/nohup";
    Child child(listener.baseUrl(), "idle", place);
    ASSERT_TRUE(waitUntil([&] { return listener.requestCount() == 4; }, 60s)) << child.standardError();
    child.signal(SIGHUP);
    EXPECT_FALSE(child.waitFor(1500ms)) << "SIGHUP ended the program";
    child.signal(SIGTERM);
    const std::optional<int> status = child.waitFor(10s);
    ASSERT_TRUE(status) << "still running";
    ASSERT_TRUE(WIFEXITED(*status)) << "ended by a signal: " << WTERMSIG(*status);
    EXPECT_EQ(WEXITSTATUS(*status), 0);
}

// Standard error piped into a reader that has gone (`tool 2>&1 | tee log`, ended by Ctrl+C): the
// record cannot be written, and the program still exits with the signal's status.
TEST(ProgramSignalClosedStandardError, KeepsTheSignalsStatus)
{
    FaultListener listener(testsupport::trustedCertificates(), 5, {FaultListener::Fault::Hang, 1, false});
    ChildPlace place;
    place.errorPipe = true;
    Child child(listener.baseUrl(), "batch", place);
    ASSERT_TRUE(waitUntil([&] { return listener.sent().size() == 2; }, 60s));
    child.closeStandardError();
    child.signal(SIGTERM);
    const std::optional<int> status = child.waitFor(10s);
    ASSERT_TRUE(status) << "still running";
    ASSERT_TRUE(WIFEXITED(*status)) << "ended by a signal: " << WTERMSIG(*status);
    EXPECT_EQ(WEXITSTATUS(*status), 128 + SIGTERM);
}

// No thread can start when 一键取关 is pressed (support/ProgramFaults.cpp, as at a resource limit):
// the notice says so, nothing is sent, and the program is left as outside a batch: SIGTERM quits it.
TEST(ProgramBatchThread, CannotStartGivesItsNoticeAndLeavesNothingBehind)
{
    FaultListener listener(testsupport::trustedCertificates(), 5, {});
    browserstores::TestFolder folder;
    const std::string noThreads = folder.path() + "/no-threads";
    const char* asan = std::getenv("ASAN_OPTIONS");
    ChildPlace place;
    place.environment = {"LD_PRELOAD=" TAVO_PROGRAM_FAULTS, "TAVO_FAULT_NO_THREADS=" + noThreads,
                         // the sanitizer build's runtime would otherwise insist on coming first
                         "ASAN_OPTIONS=" + std::string(asan ? asan : "") + ":verify_asan_link_order=0"};
    Child child(listener.baseUrl(), "commands", place);
    ASSERT_EQ(child.nextLine(60s), "ready") << child.standardError();
    child.tell("login");
    ASSERT_EQ(child.nextLine(60s), "page") << child.standardError();

    ::close(::open(noThreads.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    child.tell("unfollow");
    EXPECT_EQ(child.nextLine(10s), "notice 取消关注失败：系统资源不足，无法开始批量取关") << child.standardError();
    std::filesystem::remove(noThreads);
    child.signal(SIGTERM);
    const std::optional<int> status = child.waitFor(10s);

    ASSERT_TRUE(status) << "still running";
    ASSERT_TRUE(WIFEXITED(*status)) << "ended by a signal: " << WTERMSIG(*status);
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    EXPECT_TRUE(listener.sent().empty());
}

// ---- What the quit signals leave as they found it ----------------------------------------------

int ownHandlerCalls = 0;
void ownHandler(int)
{
    ++ownHandlerCalls;
}

sighandler_t handlerOf(int signalNumber)
{
    struct sigaction action = {};
    sigaction(signalNumber, nullptr, &action);
    return action.sa_handler;
}

// SIGHUP ignored, SIGINT handled by a handler of the program's own, SIGTERM at its default: while
// QuitSignals lives, SIGHUP stays ignored and the others come to it; afterwards each signal does
// what it did before.
TEST(QuitSignalsDispositions, IgnoredStaysIgnoredAndEachComesBackAsFound)
{
    constexpr std::array<int, 4> touched{SIGHUP, SIGINT, SIGTERM, SIGPIPE};
    std::array<struct sigaction, touched.size()> saved;
    for (std::size_t i = 0; i < touched.size(); ++i)
        sigaction(touched[i], nullptr, &saved[i]);
    std::signal(SIGHUP, SIG_IGN);
    std::signal(SIGINT, &ownHandler);
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGPIPE, SIG_DFL);
    int argc = 1;
    char name[] = "quit-signals";
    char* argv[] = {name, nullptr};
    {
        QCoreApplication app(argc, argv);
        std::vector<int> received;
        {
            const QuitSignals quitSignals;
            QObject::connect(&quitSignals, &QuitSignals::received,
                             [&received](int number) { received.push_back(number); });
            EXPECT_EQ(handlerOf(SIGHUP), SIG_IGN);
            EXPECT_EQ(handlerOf(SIGPIPE), SIG_IGN);
            std::raise(SIGHUP);
            std::raise(SIGINT);
            waitUntil([&] { QCoreApplication::processEvents(); return !received.empty(); }, 5s);
        }
        EXPECT_EQ(received, std::vector<int>{SIGINT});
        EXPECT_EQ(ownHandlerCalls, 0);
    }
    EXPECT_EQ(handlerOf(SIGHUP), SIG_IGN);
    EXPECT_EQ(handlerOf(SIGINT), &ownHandler);
    EXPECT_EQ(handlerOf(SIGTERM), SIG_DFL);
    EXPECT_EQ(handlerOf(SIGPIPE), SIG_DFL);
    for (std::size_t i = 0; i < touched.size(); ++i)
        sigaction(touched[i], &saved[i], nullptr);
}

// ---- Quitting during a read of the browsers ----------------------------------------------------

// What the system's temp folder holds under the tool's own names, should TMPDIR be passed over.
std::map<std::string, std::string> toolEntriesIn(const std::string& folder)
{
    std::map<std::string, std::string> entries;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::u8path(folder)))
        if (entry.path().filename().u8string().rfind("tavo-cookies", 0) == 0)
            entries[entry.path().filename().u8string()];
    return entries;
}

// The program reads three Chromium-family profiles with v11 values, whose password only the
// keyring has; the Secret Service on the bus takes every call and answers none
// (support/browser/silent-keyring-session.sh). The program has a home, a runtime folder, a temp
// folder and a working folder of the test's own.
class ProgramReadingSilentKeyring : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("TAVO_TEST_SILENT_KEYRING"))
            GTEST_SKIP() << "needs a Secret Service that never answers: run under support/browser/silent-keyring-session.sh";
        std::filesystem::permissions(std::filesystem::u8path(runtime.path()), std::filesystem::perms::owner_all);
        browserstores::ChromiumStoreOptions v11;
        v11.prefix = "v11";
        v11.password = "only0in0the0keyring";
        const std::string config = home.path() + "/.config";
        for (const std::string& root : {config + "/chromium", config + "/google-chrome", config + "/BraveSoftware/Brave-Browser"})
            browserstores::addChromiumProfile(root, "Default", "Person 1", browserstores::loginCookies(".tavo.com", "42"), v11);
    }

    // Everywhere the program could write, with everything in it: folders, and files with their bytes.
    std::map<std::string, std::map<std::string, std::string>> everywhere() const
    {
        return {{"home", browserstores::filesUnder(home.path())},
                {"runtime folder", browserstores::filesUnder(runtime.path())},
                {"temp folder", browserstores::filesUnder(temp.path())},
                {"working folder", browserstores::filesUnder(working.path())},
                {"system temp folder", toolEntriesIn(std::filesystem::temp_directory_path().u8string())}};
    }

    // Starts the program, takes stock once its window is up, and has it read from the browsers
    // through the field's menu; returns a second into the read, well into the keyring's wait.
    void startReading()
    {
        ChildPlace place;
        place.workingFolder = working.path();
        place.environment = {"HOME=" + home.path(), "XDG_RUNTIME_DIR=" + runtime.path(), "TMPDIR=" + temp.path(),
                             "TMP=" + temp.path(), "TEMP=" + temp.path()};
        child.emplace(service, "commands", place);
        ASSERT_EQ(child->nextLine(60s), "ready") << child->standardError();
        before = everywhere();
        child->tell("read");
        ASSERT_EQ(child->nextLine(10s), "reading") << child->standardError();
        std::this_thread::sleep_for(1s);
    }

    const std::string service = "https://api.tavo.com";  // the read sends nothing
    browserstores::TestFolder home;
    browserstores::TestFolder runtime;
    browserstores::TestFolder temp;
    browserstores::TestFolder working;
    std::optional<Child> child;
    std::map<std::string, std::map<std::string, std::string>> before;
};

// Killed as a desktop's "Force Quit" kills: no handler runs, and still nothing new anywhere.
TEST_F(ProgramReadingSilentKeyring, KilledLeavesNothingAnywhere)
{
    ASSERT_NO_FATAL_FAILURE(startReading());
    child->signal(SIGKILL);
    ASSERT_TRUE(child->waitFor(10s)) << "still running";
    EXPECT_TRUE(everywhere() == before) << "a file or folder was made or changed";
}

struct Quit {
    const char* name;
    std::function<void(Child&)> ask;
};

void PrintTo(const Quit& quit, std::ostream* out)
{
    *out << quit.name;
}

class ProgramReadingSilentKeyringQuits : public ProgramReadingSilentKeyring, public ::testing::WithParamInterface<Quit> {};

// The program ends within a second and a half (here with room for the sanitizer build), normally
// and leaving nothing: it does not wait for the keyring, whose wait would end the read 5 s after
// its start at the soonest.
TEST_P(ProgramReadingSilentKeyringQuits, EndsAtOnceLeavingNothing)
{
    ASSERT_NO_FATAL_FAILURE(startReading());
    const auto asked = Clock::now();
    GetParam().ask(*child);
    const std::optional<int> status = child->waitFor(10s);
    const auto took = Clock::now() - asked;

    ASSERT_TRUE(status) << "still running";
    EXPECT_LT(took, 2500ms);
    ASSERT_TRUE(WIFEXITED(*status)) << "ended by a signal: " << WTERMSIG(*status) << "\n" << child->standardError();
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    EXPECT_TRUE(everywhere() == before) << "a file or folder was made or changed";
}

INSTANTIATE_TEST_SUITE_P(Ways, ProgramReadingSilentKeyringQuits,
                         ::testing::Values(Quit{"Terminate", [](Child& child) { child.signal(SIGTERM); }},
                                           Quit{"CloseTheWindow", [](Child& child) { child.tell("close"); }}),
                         [](const ::testing::TestParamInfo<Quit>& info) { return std::string(info.param.name); });

}  // namespace
