#pragma once

#include <thread>
#include <utility>

// A thread that is joined when it goes, so that none outlives its owner.
class JoiningThread {
public:
    JoiningThread() = default;
    ~JoiningThread() { join(); }
    JoiningThread(const JoiningThread&) = delete;
    JoiningThread& operator=(const JoiningThread&) = delete;

    template <typename Work>
    void start(Work&& work)
    {
        join();
        thread_ = std::thread(std::forward<Work>(work));
    }

    void join()
    {
        if (thread_.joinable())
            thread_.join();
    }

private:
    std::thread thread_;
};
