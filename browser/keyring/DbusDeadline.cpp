#include "DbusDeadline.h"

#include <QDBusPendingCall>
#include <QEventLoop>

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

UserAnswer DbusDeadline::waitForUser(const DbusSignal& answer, const DbusSignal::Match& matches)
{
    QEventLoop events;  // lets the signals in: they come as events to this thread
    const auto started = Clock::now();
    UserAnswer result;
    while (Clock::now() - started < userAnswerTime) {
        events.processEvents();
        if (auto arguments = answer.caught(matches)) {
            result = {UserAnswer::Kind::Given, std::move(*arguments)};
            break;
        }
        if (stopped_()) {
            result.kind = UserAnswer::Kind::Stopped;
            break;
        }
        std::this_thread::sleep_for(pollInterval);
    }
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
    end_ += waited;
    userWaited_ += waited;
    return result;
}
