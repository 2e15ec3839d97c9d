#include "ChildProcess.h"

#include <thread>

namespace {

// How often a wait looks whether the child has ended.
constexpr std::chrono::milliseconds pollInterval{50};

}  // namespace

bool ChildProcess::waitForExit(std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (running()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(pollInterval);
    }
    return true;
}
