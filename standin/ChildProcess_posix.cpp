#include "ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace {

constexpr std::size_t tailLines = 30;

std::vector<std::string> ownEnvironment()
{
    std::vector<std::string> variables;
    for (char** variable = environ; *variable; ++variable)
        variables.emplace_back(*variable);
    return variables;
}

std::vector<char*> pointers(const std::vector<std::string>& texts)
{
    std::vector<char*> list;
    for (const std::string& text : texts)
        list.push_back(const_cast<char*>(text.c_str()));
    list.push_back(nullptr);
    return list;
}

struct SpawnActions {
    posix_spawn_file_actions_t actions;
    SpawnActions() { posix_spawn_file_actions_init(&actions); }
    ~SpawnActions() { posix_spawn_file_actions_destroy(&actions); }
};

struct SpawnAttributes {
    posix_spawnattr_t attributes;
    SpawnAttributes() { posix_spawnattr_init(&attributes); }
    ~SpawnAttributes() { posix_spawnattr_destroy(&attributes); }
};

std::string commandText(const std::vector<std::string>& command)
{
    std::string text;
    for (const std::string& word : command)
        text += (text.empty() ? "" : " ") + word;
    return text;
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& command, const std::vector<std::string>& environment,
                           const std::string& logFile)
{
    SpawnActions files;
    posix_spawn_file_actions_addopen(&files.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files.actions, STDOUT_FILENO, logFile.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&files.actions, STDOUT_FILENO, STDERR_FILENO);
    SpawnAttributes group;
    posix_spawnattr_setflags(&group.attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&group.attributes, 0);
    const std::vector<char*> arguments = pointers(command);
    const std::vector<char*> variables = pointers(environment);
    if (const int error = posix_spawn(&pid_, arguments[0], &files.actions, &group.attributes, arguments.data(),
                                      variables.data());
        error != 0)
        throw std::runtime_error("cannot start " + commandText(command) + ": " + std::to_string(error));
}

ChildProcess::ChildProcess(const std::vector<std::string>& command, const std::string& logFile)
    : ChildProcess(command, ownEnvironment(), logFile)
{
}

// Until here the program is never reaped, even once it has ended, so that its id, and with it
// its group's, cannot pass to another process.
ChildProcess::~ChildProcess()
{
    ::kill(-pid_, SIGKILL);  // the group: the program and every helper it started
    int status = 0;
    waitpid(pid_, &status, 0);
}

void ChildProcess::signal(int number) const
{
    ::kill(pid_, number);
}

bool ChildProcess::running()
{
    if (exitCode_ >= 0)
        return false;
    siginfo_t ended{};
    if (waitid(P_PID, static_cast<id_t>(pid_), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 && ended.si_pid == pid_)
        exitCode_ = ended.si_code == CLD_EXITED ? ended.si_status : 128 + ended.si_status;
    return exitCode_ < 0;
}

void runToEnd(const std::vector<std::string>& command, const std::vector<std::string>& environment,
              const std::string& logFile, std::chrono::milliseconds limit)
{
    ChildProcess child(command, environment, logFile);
    if (!child.waitForExit(limit))
        throw std::runtime_error(commandText(command) + " did not end within " + std::to_string(limit.count())
                                 + " ms:\n" + logTail(logFile));
    if (child.exitCode() != 0)
        throw std::runtime_error(commandText(command) + " failed (" + std::to_string(child.exitCode()) + "):\n"
                                 + logTail(logFile));
}

std::string logTail(const std::string& logFile)
{
    std::ifstream file(logFile);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    std::ostringstream tail;
    for (std::size_t i = lines.size() > tailLines ? lines.size() - tailLines : 0; i < lines.size(); ++i)
        tail << lines[i] << '\n';
    return tail.str();
}

std::string programOnPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        const std::string candidate = folder + "/" + name;
        if (!folder.empty() && access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

bool childProcessesRun()
{
    return true;
}

std::string childPath(const std::filesystem::path& path)
{
    return path.string();
}

bool childProgramPresent(const std::string& program)
{
    return access(program.c_str(), X_OK) == 0;
}
