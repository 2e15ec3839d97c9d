#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <limits>

// Lets one thread give up on the exchange another thread is waiting on: once the moment set here
// has passed, the exchange ends at its next look (a few times a second) instead of waiting for its
// reply. The first moment set stays.
class Abandonment {
public:
    using Clock = std::chrono::steady_clock;

    // Why an exchange given up this way ended, in the user's words.
    static constexpr const char* reason = "已停止，未等到服务的回复";

    void abandonAfter(Clock::duration grace)
    {
        std::int64_t unset = never;
        deadline_.compare_exchange_strong(unset, (Clock::now() + grace).time_since_epoch().count());
    }

    bool due() const { return Clock::now().time_since_epoch().count() >= deadline_.load(); }

private:
    static constexpr std::int64_t never = std::numeric_limits<std::int64_t>::max();
    std::atomic<std::int64_t> deadline_{never};
};
