#include "QuitSignals.h"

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

}  // namespace

QuitSignals::QuitSignals(QObject* parent) : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPair) != 0)
        throw std::system_error(errno, std::generic_category(), "cannot make the socket pair for signals");
    auto* notifier = new QSocketNotifier(signalPair[1], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &QuitSignals::readSignal);
    takeSignals();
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
