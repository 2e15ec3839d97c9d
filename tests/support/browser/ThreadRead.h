#pragma once

// A read of the browsers on a thread of its own, as the window reads, with a deadline that the
// test may stop, and how long it took.

#include "BrowserSearchRun.h"

#include <chrono>
#include <thread>

namespace keyringbrowsers {

// The whole read's time in the keyring's tests: the keyring's share of it is 750 ms.
inline constexpr std::chrono::milliseconds readTime{1500};

class ThreadRead {
public:
    using Clock = std::chrono::steady_clock;

    explicit ThreadRead(const browsersearch::SearchRun& run, std::chrono::milliseconds budget = readTime)
        : deadline_(budget), thread_([this, &run] {
              found_ = run.search(deadline_);
              ended_ = Clock::now();
              leftAtEnd_ = deadline_.left();
          })
    {
    }
    ~ThreadRead()
    {
        if (thread_.joinable())
            thread_.join();
    }
    ThreadRead(const ThreadRead&) = delete;
    ThreadRead& operator=(const ThreadRead&) = delete;

    static std::chrono::milliseconds since(Clock::time_point start, Clock::time_point end = Clock::now())
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(end - start);
    }

    void stop()
    {
        stoppedAt_ = Clock::now();
        deadline_.stop();
    }
    // Once the read has ended.
    const BrowserSearch& found()
    {
        if (thread_.joinable())
            thread_.join();
        return found_;
    }
    Clock::time_point started() const { return started_; }
    std::chrono::milliseconds took() const { return since(started_, ended_); }
    std::chrono::milliseconds afterStop() const { return since(stoppedAt_, ended_); }
    // What was left of the whole read's time when it ended.
    std::chrono::milliseconds leftAtEnd() const { return leftAtEnd_; }

private:
    ReadDeadline deadline_;
    const Clock::time_point started_ = Clock::now();
    Clock::time_point stoppedAt_;
    Clock::time_point ended_;
    std::chrono::milliseconds leftAtEnd_{0};
    BrowserSearch found_;
    std::thread thread_;  // last: it starts reading at once
};

}  // namespace keyringbrowsers
