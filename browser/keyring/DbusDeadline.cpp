#include "DbusDeadline.h"

#include <QDBusPendingCall>

#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// How often a wait looks at the reply and the stop: a stop ends it well within a tenth of a second.
constexpr std::chrono::milliseconds pollInterval{10};

// The errors by which the bus says that no reply came in time.
bool isTimeout(const QString& error)
{
    return error == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
           error == QLatin1String("org.freedesktop.DBus.Error.Timeout") ||
           error == QLatin1String("org.freedesktop.DBus.Error.TimedOut");
}

}  // namespace

DbusDeadline::DbusDeadline(std::chrono::milliseconds budget, StopCheck stopped)
    : end_(Clock::now() + budget), stopped_(std::move(stopped))
{
}

bool DbusDeadline::passed() const
{
    return Clock::now() >= end_ || stopped_();
}

DbusReply DbusDeadline::call(const QDBusConnection& connection, const QDBusMessage& message) const
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end_ - Clock::now());
    if (passed() || left.count() <= 0)
        return DbusReply::silence();
    const QDBusPendingCall pending = connection.asyncCall(message, static_cast<int>(left.count()));
    while (!pending.isFinished()) {
        if (passed())
            return DbusReply::silence();
        std::this_thread::sleep_for(pollInterval);
    }
    const QDBusMessage reply = pending.reply();
    if (reply.type() == QDBusMessage::ReplyMessage)
        return {DbusReply::Kind::Answered, reply.arguments(), {}};
    if (isTimeout(reply.errorName()))
        return DbusReply::silence();
    return {DbusReply::Kind::Refused, {}, reply.errorName()};
}
