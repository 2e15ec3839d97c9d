// SIGINT, SIGTERM and SIGHUP to the running program: outside a batch it quits as usual; during one
// it stops the batch, writes what the batch did to standard error and exits with 128 + the
// signal's number, without a word of the cookie.
#include "FaultListener.h"
#include "support/QuitScenario.h"
#include "support/TestService.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using namespace std::chrono_literals;
using namespace quitscenario;

// The child program, its standard error going to a file.
class Child {
public:
    // A file of this test process's own: CTest runs the cases side by side.
    Child(const std::string& baseUrl, const std::string& script)
        : errorFile_(::testing::TempDir() + "signal-child-stderr-" + std::to_string(::getpid()))
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, errorFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::vector<std::string> environment{"QT_QPA_PLATFORM=" TAVO_TEST_PLATFORM, "TAVO_TEST_COOKIE=" + cookie};
        for (char** entry = environ; *entry; ++entry)
            if (std::strncmp(*entry, "QT_QPA_PLATFORM=", 16) != 0)
                environment.emplace_back(*entry);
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
        if (spawned != 0)
            throw std::runtime_error("cannot start " + program);
    }

    ~Child()
    {
        if (!status_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    void signal(int number) const { ::kill(pid_, number); }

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

}  // namespace
