#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

// A program the tests run beside themselves (a front, a fault server), with its standard output
// on a pipe and its standard error in a file; ended when it goes: SIGTERM, then SIGKILL if it
// has not gone within a moment. POSIX only.
class ChildProcess {
public:
    // Starts `program` with `arguments`; throws std::runtime_error if it cannot.
    ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                 const std::string& errorFile = "/dev/null");
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The next line of its standard output, without the line end, if one comes within `wait`;
    // throws std::runtime_error otherwise or when the output ends first.
    std::string readLine(std::chrono::milliseconds wait);
    // Whether it has ended (reaped if so).
    bool hasEnded();

private:
    void end();

    pid_t pid_ = -1;
    int output_ = -1;
    std::string buffered_;
};
