#pragma once

#include <QObject>

class QEvent;

// Ends a start-up benchmark child once its window is on screen: at the first exposure of a
// window, after that exposure (and so the first paint) has been handled, it writes one byte to
// the file descriptor named by TAVO_BENCH_EXPOSED_FD, for the driver's clock, and quits the
// event loop. Installed on the application, so it sees the exposure however early it comes.
class ExposeWatcher : public QObject {
public:
    ExposeWatcher();

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int notifyFd_;
    bool seen_ = false;
};
