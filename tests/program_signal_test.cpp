// SIGINT, SIGTERM and SIGHUP to the running program: outside a batch it quits as usual; during one
// it stops the batch, writes what the batch did to standard error and exits with 128 + the
// signal's number, without a word of the cookie. During a read of the browsers that waits on a
// keyring which never answers, a quit (SIGTERM, the window closed) ends the program at once, and
// neither that nor SIGKILL leaves anything anywhere the program could write.
#include "BrowserStores.h"
#include "FaultListener.h"
#include "support/QuitScenario.h"
#include "support/TestService.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using namespace std::chrono_literals;
using namespace quitscenario;

// Where the child runs: its working folder and the environment it gets beside the test's own.
struct ChildPlace {
    std::string workingFolder;             // empty: the test's
    std::vector<std::string> environment;  // NAME=value, each replacing the test's
};

bool sameName(const char* entry, const std::string& setting)
{
    const std::size_t equals = setting.find('=');
    return std::strncmp(entry, setting.c_str(), equals + 1) == 0;
}

// The child program, its standard error going to a file; its standard input and output are pipes
// for the commands of its "commands" mode.
class Child {
public:
    // A file of this test process's own: CTest runs the cases side by side.
    Child(const std::string& baseUrl, const std::string& script, const ChildPlace& place = {})
        : errorFile_(::testing::TempDir() + "signal-child-stderr-" + std::to_string(::getpid()))
    {
        int input[2];
        int output[2];
        if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0)
            throw std::runtime_error("cannot make the child's pipes");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], 0);
        posix_spawn_file_actions_adddup2(&actions, output[1], 1);
        posix_spawn_file_actions_addopen(&actions, 2, errorFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (!place.workingFolder.empty())
            posix_spawn_file_actions_addchdir_np(&actions, place.workingFolder.c_str());
        std::vector<std::string> environment{"QT_QPA_PLATFORM=" TAVO_TEST_PLATFORM, "TAVO_TEST_COOKIE=" + cookie};
        environment.insert(environment.end(), place.environment.begin(), place.environment.end());
        for (char** entry = environ; *entry; ++entry) {
            if (std::none_of(environment.begin(), environment.end(),
                             [entry](const std::string& setting) { return sameName(*entry, setting); }))
                environment.emplace_back(*entry);
        }
        std::vector<char*> envp;
        for (std::string& entry : environment)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        std::string program = TAVO_SIGNAL_CHILD;
        std::string ca = testsupport::certificateFile("ca.pem");
        std::string base = baseUrl;
        std::string mode = script;
        char* argv[] = {program.data(), base.data(), ca.data(), mode.data(), nullptr};
        const int spawned = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        ::close(input[0]);
        ::close(output[1]);
        commands_ = input[1];
        said_ = output[0];
        if (spawned != 0)
            throw std::runtime_error("cannot start " + program);
    }

    ~Child()
    {
        if (!status_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(commands_);
        ::close(said_);
    }

    void signal(int number) const { ::kill(pid_, number); }

    // Sends the "commands" mode one command.
    void tell(const std::string& command) const
    {
        const std::string line = command + "\n";
        EXPECT_EQ(::write(commands_, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    }

    // The next line the child writes to standard output, without its end; empty when it wrote none
    // within `bound`.
    std::string nextLine(std::chrono::milliseconds bound)
    {
        const auto until = Clock::now() + bound;
        while (pending_.find('\n') == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
            pollfd ready{said_, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0)
                return {};
            char buffer[256];
            const ssize_t got = ::read(said_, buffer, sizeof buffer);
            if (got <= 0)
                return {};
            pending_.append(buffer, static_cast<std::size_t>(got));
        }
        const std::size_t end = pending_.find('\n');
        const std::string line = pending_.substr(0, end);
        pending_.erase(0, end + 1);
        return line;
    }

    // The wait status, once the child has ended within `bound`.
    std::optional<int> waitFor(std::chrono::milliseconds bound)
    {
        const auto until = Clock::now() + bound;
        while (!status_ && Clock::now() < until) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_)
                status_ = status;
            else
                std::this_thread::sleep_for(5ms);
        }
        return status_;
    }

    std::string standardError() const { return fileText(errorFile_); }

private:
    std::string errorFile_;
    pid_t pid_ = -1;
    int commands_ = -1;
    int said_ = -1;
    std::string pending_;
    std::optional<int> status_;
};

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
        const ChildPlace place{working.path(),
                               {"HOME=" + home.path(), "XDG_RUNTIME_DIR=" + runtime.path(), "TMPDIR=" + temp.path(),
                                "TMP=" + temp.path(), "TEMP=" + temp.path()}};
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
