#pragma once

// Watches the steps of the reads a test runs (ReadSteps.h) for as long as it lives: every step is
// counted, and `act`, when given, runs at each on the reading thread, where it may stop the read
// or change a store between two steps as its browser could.
//
//   ReadStepWatch watch([&](ReadStep step) { if (step == ReadStep::Query) deadline.stop(); });
//   ... read ...; EXPECT_EQ(watch.count(ReadStep::StoreSized), 1);  // one try at the one store

#include "ReadSteps.h"

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

class ReadStepWatch {
public:
    using Clock = std::chrono::steady_clock;

    explicit ReadStepWatch(std::function<void(ReadStep)> act = {}) : act_(std::move(act))
    {
        watchReadSteps([this](ReadStep step) {
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                steps_.push_back({step, Clock::now()});
            }
            if (act_)
                act_(step);
        });
    }
    ~ReadStepWatch() { watchReadSteps({}); }

    ReadStepWatch(const ReadStepWatch&) = delete;
    ReadStepWatch& operator=(const ReadStepWatch&) = delete;

    int count(ReadStep step) const
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        int found = 0;
        for (const auto& seen : steps_)
            found += seen.first == step;
        return found;
    }

    // Every step reached, with when, in order.
    std::vector<std::pair<ReadStep, Clock::time_point>> steps() const
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        return steps_;
    }

private:
    std::function<void(ReadStep)> act_;
    mutable std::mutex mutex_;
    std::vector<std::pair<ReadStep, Clock::time_point>> steps_;
};
