#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <vector>

// Ticks of a timer that fires as often as the event loop lets it: the gaps between them are the
// stalls. The first and last gap run from and to the measured span's ends.
class StallWatch {
public:
    StallWatch()
    {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] { ticks_.push_back(clock_.nsecsElapsed()); });
    }

    void start()
    {
        clock_.start();
        ticks_ = {0};
        timer_.start();
    }

    // Stops and returns the longest gap, in milliseconds.
    double stop()
    {
        timer_.stop();
        ticks_.push_back(clock_.nsecsElapsed());
        qint64 longest = 0;
        for (std::size_t i = 1; i < ticks_.size(); ++i)
            longest = std::max(longest, ticks_[i] - ticks_[i - 1]);
        return static_cast<double>(longest) / 1e6;
    }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    std::vector<qint64> ticks_;
};
