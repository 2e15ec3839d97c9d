#pragma once

#include "LoopbackSocket.h"

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

// A program a test runs beside itself (a browser, a front, a fault server), in a process group of
// its own so that every process it starts in turn (a browser's helpers) goes with it: the whole
// group is killed when the object goes, on every path. Its standard output and error go to
// `logFile`; its standard input is empty. A Linux program, always: on Linux beside the test; under
// Wine on the Linux side of the machine, through standin/beside_wine.py, which ends it when the
// test lets it go or dies. Windows itself runs none (childProcessesRun()).
class ChildProcess {
public:
    ChildProcess(const std::vector<std::string>& command, const std::vector<std::string>& environment,
                 const std::string& logFile);
    // With this process's own environment.
    ChildProcess(const std::vector<std::string>& command, const std::string& logFile);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Sends the program, not its group, the signal.
    void signal(int number) const;
    // Whether it ended within `limit`; afterwards exitCode() tells how.
    bool waitForExit(std::chrono::milliseconds limit);
    bool running();
    // Its exit status, or 128 + the signal that ended it; -1 while it runs.
    int exitCode() const { return exitCode_; }

private:
    pid_t pid_ = -1;
    int exitCode_ = -1;
    LoopbackSocket lifeline_;  // under Wine: the connection to beside_wine.py, which tells the end
};

// Whether this system runs ChildProcess's programs: Linux does, and Windows under Wine does.
bool childProcessesRun();

// Where a program ChildProcess starts finds the file this process knows as `path`: the same path
// on Linux; under Wine, the Linux path behind Wine's drive.
std::string childPath(const std::filesystem::path& path);

// Whether the Linux program at `program` is there to be started.
bool childProgramPresent(const std::string& program);

// Runs the command to its end within `limit`; throws, with the end of its output, when it fails.
void runToEnd(const std::vector<std::string>& command, const std::vector<std::string>& environment,
              const std::string& logFile, std::chrono::milliseconds limit);

// The last lines of a log, for a failure message.
std::string logTail(const std::string& logFile);

// The full path of a program found on PATH; empty when there is none.
std::string programOnPath(const std::string& name);
