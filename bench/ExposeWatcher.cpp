/*
 * An event filter on the application catches the first exposure and leaves the rest to a
 * zero-delay timer, which fires once control is back in the event loop.
 */
#include "ExposeWatcher.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWindow>

#include <unistd.h>

namespace {

int notifyFdFromEnvironment()
{
    bool ok = false;
    const int fd = qEnvironmentVariableIntValue("TAVO_BENCH_EXPOSED_FD", &ok);
    return ok ? fd : -1;
}

}  // namespace

ExposeWatcher::ExposeWatcher() : notifyFd_(notifyFdFromEnvironment())
{
    QCoreApplication::instance()->installEventFilter(this);
}

bool ExposeWatcher::eventFilter(QObject* watched, QEvent* event)
{
    if (!seen_ && event->type() == QEvent::Expose && watched->isWindowType()
        && static_cast<QWindow*>(watched)->isExposed()) {
        seen_ = true;
        const int fd = notifyFd_;
        QTimer::singleShot(0, [fd] {
            // Without a descriptor nothing is written and the exit code is 0.
            const bool told = fd < 0 || write(fd, "x", 1) == 1;
            QCoreApplication::exit(told ? 0 : 1);
        });
    }
    return false;
}
