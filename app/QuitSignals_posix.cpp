#include "QuitSignals.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QSocketNotifier>

#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <system_error>

namespace {

constexpr std::array<int, 3> quitSignals{SIGINT, SIGTERM, SIGHUP};

// [0] written by the handler, [1] read on the UI thread.
int signalPair[2] = {-1, -1};

// What each quit signal did before; a signal ignored then (SIGHUP under nohup, SIGINT in a
// background job) is left ignored.
std::array<struct sigaction, quitSignals.size()> foundActions;
struct sigaction foundPipeAction;

void forwardSignal(int signalNumber)
{
    const int savedErrno = errno;
    const auto byte = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(signalPair[0], &byte, 1);
    errno = savedErrno;
}

bool isIgnored(const struct sigaction& action)
{
    return !(action.sa_flags & SA_SIGINFO) && action.sa_handler == SIG_IGN;
}

void takeSignals()
{
    struct sigaction forward = {};
    forward.sa_handler = &forwardSignal;
    sigemptyset(&forward.sa_mask);
    forward.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < quitSignals.size(); ++i) {
        sigaction(quitSignals[i], nullptr, &foundActions[i]);
        if (!isIgnored(foundActions[i]))
            sigaction(quitSignals[i], &forward, nullptr);
    }
    // A closed standard error (a pipe whose reader has gone) must not end the program while it
    // writes a batch's record: the write fails instead, and the exit status stays the signal's.
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &foundPipeAction);
}

void giveSignalsBack()
{
    for (std::size_t i = 0; i < quitSignals.size(); ++i)
        sigaction(quitSignals[i], &foundActions[i], nullptr);
    sigaction(SIGPIPE, &foundPipeAction, nullptr);
}

// The session manager's last word at a logout or shutdown (XSMP's "Die") reaches the program as
// a Quit event to the application, on which Qt would close every window; during a batch the
// window does not close, and the program would stay. It is taken as SIGTERM instead, which ends
// a batch with its record and otherwise quits. (Qt 6 also sends this event for quit(), which the
// program therefore does not call.)
class SessionEnd : public QObject {
public:
    explicit SessionEnd(QuitSignals& quitSignals) : QObject(&quitSignals), quitSignals_(quitSignals)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != QCoreApplication::instance() || event->type() != QEvent::Quit)
            return false;
        emit quitSignals_.received(SIGTERM);
        return true;
    }

private:
    QuitSignals& quitSignals_;
};

}  // namespace

QuitSignals::QuitSignals(QObject* parent) : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPair) != 0)
        throw std::system_error(errno, std::generic_category(), "cannot make the socket pair for signals");
    auto* notifier = new QSocketNotifier(signalPair[1], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &QuitSignals::readSignal);
    takeSignals();
    new SessionEnd(*this);
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    // Qt 5 would otherwise close every window when the session manager asks the program to save
    // (a logout, and a mere checkpoint too), and cancel the logout when one refuses: the progress
    // dialog of a batch always does. A logout is never cancelled; the session's end stops the batch.
    QGuiApplication::setFallbackSessionManagementEnabled(false);
#endif
}

QuitSignals::~QuitSignals()
{
    giveSignalsBack();
    ::close(signalPair[0]);
    ::close(signalPair[1]);
    signalPair[0] = signalPair[1] = -1;
}

void QuitSignals::readSignal()
{
    unsigned char byte = 0;
    if (::read(signalPair[1], &byte, 1) == 1)
        emit received(byte);
}
