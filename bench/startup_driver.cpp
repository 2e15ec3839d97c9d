// Start-up: runs the tool's start-up (bench_startup_tool) and the bare window
// (bench_startup_bare) as child processes, alternately, on the offscreen platform. Wall time
// runs from fork until the child reports its window exposed; peak resident memory is the
// child's ru_maxrss from wait4.
#include "Measure.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int defaultRuns = 15;
// Each child runs this many times before measuring starts, and those samples are dropped.
constexpr int warmUpRuns = 2;

// Both vectors gain one entry per measured run, so equal indexes belong to the same run; wall is
// in seconds, peakKb in kilobytes.
struct Child {
    std::string name;
    std::string path;
    std::vector<double> wall;
    std::vector<double> peakKb;
};

std::string siblingPath(const std::string& name)
{
    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        throw std::runtime_error("cannot find this executable's directory");
    // readlink writes no terminating zero, so the string is built from the returned length.
    std::string path(self, static_cast<std::size_t>(length));
    return path.substr(0, path.rfind('/') + 1) + name;
}

struct Sample {
    double wall;
    double peakKb;
};

// Throws unless the child both reports exposure and exits with 0, so one bad run ends the whole
// benchmark and no partial sample reaches the medians.
Sample runOnce(const std::string& path)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        throw std::runtime_error("pipe failed");
    const double start = wallSeconds();
    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        close(pipeFds[0]);
        // The descriptor made by pipe stays open across execl, so its number, passed as text, is
        // all the new program needs to report back.
        setenv("TAVO_BENCH_EXPOSED_FD", std::to_string(pipeFds[1]).c_str(), 1);
        execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
        // Reached only when execl fails; _exit skips the stdio buffers and exit handlers copied
        // from the parent.
        _exit(127);
    }
    // The parent must drop its own write end before reading: otherwise a child that dies without
    // writing would never cause end-of-file, and read would block forever.
    close(pipeFds[1]);
    char byte = 0;
    const bool exposed = read(pipeFds[0], &byte, 1) == 1;
    // Taken before the wait, so the child's shutdown is not counted.
    const double wall = wallSeconds() - start;
    close(pipeFds[0]);
    int status = 0;
    rusage usage{};
    // Reaps this child and returns its usage alone, not a maximum over earlier children.
    if (wait4(pid, &status, 0, &usage) != pid)
        throw std::runtime_error("wait4 failed");
    if (!exposed || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(path + " did not show its window and exit cleanly");
    return {wall, static_cast<double>(usage.ru_maxrss)};
}

}  // namespace

int main(int argc, char* argv[])
try {
    const int runs = argc > 1 ? std::atoi(argv[1]) : defaultRuns;
    // atoi gives 0 for text that is not a number, so that ends here too.
    if (runs < 1) {
        std::fprintf(stderr, "usage: %s [runs]\n", argv[0]);
        return 2;
    }
    // Set before the first fork, so that both children inherit it.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::vector<Child> children = {{"tool start-up (Main)", siblingPath("bench_startup_tool"), {}, {}},
                                   {"bare QMainWindow, same widgets", siblingPath("bench_startup_bare"), {}, {}}};
    for (int i = 0; i < warmUpRuns; ++i)
        for (const Child& child : children)
            runOnce(child.path);
    for (int run = 0; run < runs; ++run) {
        // Alternate which goes first, so neither always follows the other.
        for (std::size_t i = 0; i < children.size(); ++i) {
            // With two children, run 0 takes indexes 0, 1 and run 1 takes 1, 0.
            Child& child = children[(i + static_cast<std::size_t>(run)) % children.size()];
            const Sample sample = runOnce(child.path);
            child.wall.push_back(sample.wall);
            child.peakKb.push_back(sample.peakKb);
        }
    }
    std::printf("\n== Start-up until the window is exposed (offscreen): %d runs each, interleaved, medians ==\n",
                runs);
    std::printf("%-32s %10s %14s\n", "process", "wall ms", "peak RSS MB");
    for (const Child& child : children)
        std::printf("%-32s %10.1f %14.1f\n", child.name.c_str(), median(child.wall) * 1e3,
                    median(child.peakKb) / 1024);
    // These indexes rely on the order in which children was filled above.
    const Child& tool = children[0];
    const Child& bare = children[1];
    std::printf("ratio tool / bare: wall %.2f  peak RSS %.2f   (goal: both under 1.15)\n",
                median(tool.wall) / median(bare.wall), median(tool.peakKb) / median(bare.peakKb));
    return 0;
}
catch (const std::exception& e) {
    std::fprintf(stderr, "start-up benchmark failed: %s\n", e.what());
    return 1;
}
