#pragma once

// The program of tests/program_signal_child.cpp started as a child of a POSIX test: its standard
// input and output are pipes for the commands of its "commands" mode, its standard error a file
// (or a pipe the test may close), and its environment the test's with the child's own settings.

#include "QuitScenario.h"
#include "TestService.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace quitscenario {

// Where and how the child runs.
struct ChildPlace {
    std::string workingFolder;             // empty: the test's
    std::vector<std::string> environment;  // NAME=value, each replacing the test's
    std::string launcher;                  // a program that runs the child (nohup, say); empty: none
    bool errorPipe = false;                // standard error a pipe, which closeStandardError() closes
};

inline bool sameName(const char* entry, const std::string& setting)
{
    const std::size_t equals = setting.find('=');
    return std::strncmp(entry, setting.c_str(), equals + 1) == 0;
}

class Child {
public:
    // A file of this test process's own: CTest runs the cases side by side.
    Child(const std::string& baseUrl, const std::string& script, const ChildPlace& place = {})
        : errorFile_(::testing::TempDir() + "signal-child-stderr-" + std::to_string(::getpid()))
    {
        int input[2];
        int output[2];
        int errors[2] = {-1, -1};
        if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0
            || (place.errorPipe && ::pipe2(errors, O_CLOEXEC) != 0))
            throw std::runtime_error("cannot make the child's pipes");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], 0);
        posix_spawn_file_actions_adddup2(&actions, output[1], 1);
        if (place.errorPipe)
            posix_spawn_file_actions_adddup2(&actions, errors[1], 2);
        else
            posix_spawn_file_actions_addopen(&actions, 2, errorFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (!place.workingFolder.empty())
            posix_spawn_file_actions_addchdir_np(&actions, place.workingFolder.c_str());
        std::vector<std::string> environment = place.environment;
        const auto addUnlessSet = [&environment](const char* setting) {
            if (std::none_of(environment.begin(), environment.end(),
                             [setting](const std::string& set) { return sameName(setting, set); }))
                environment.emplace_back(setting);
        };
        const std::string cookieSetting = "TAVO_TEST_COOKIE=" + cookie;
        addUnlessSet("QT_QPA_PLATFORM=" TAVO_TEST_PLATFORM);
        addUnlessSet(cookieSetting.c_str());
        for (char** entry = environ; *entry; ++entry)
            addUnlessSet(*entry);
        std::vector<char*> envp;
        for (std::string& entry : environment)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        std::vector<std::string> arguments{TAVO_SIGNAL_CHILD, baseUrl, testsupport::certificateFile("ca.pem"), script};
        if (!place.launcher.empty())
            arguments.insert(arguments.begin(), place.launcher);
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        const int spawned = posix_spawn(&pid_, argv.front(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        ::close(input[0]);
        ::close(output[1]);
        if (place.errorPipe) {
            ::close(errors[1]);
            errorPipe_ = errors[0];
        }
        commands_ = input[1];
        said_ = output[0];
        if (spawned != 0)
            throw std::runtime_error("cannot start " + arguments.front());
    }

    ~Child()
    {
        if (!status_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(commands_);
        ::close(said_);
        closeStandardError();
    }

    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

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
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return status_;
    }

    // Nothing reads the child's standard error any more, as when the `tee` it was piped into ends.
    void closeStandardError()
    {
        if (errorPipe_ >= 0)
            ::close(errorPipe_);
        errorPipe_ = -1;
    }

    std::string standardError() const { return fileText(errorFile_); }
    pid_t pid() const { return pid_; }

private:
    std::string errorFile_;
    pid_t pid_ = -1;
    int commands_ = -1;
    int said_ = -1;
    int errorPipe_ = -1;
    std::string pending_;
    std::optional<int> status_;
};

}  // namespace quitscenario
