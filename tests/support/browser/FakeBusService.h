#pragma once

// A D-Bus service that a test plays itself: it takes a name on the session bus on a connection of
// its own, and a thread of its own answers the calls made to any path, so that the code under test
// may block the test's thread meanwhile. Every call is counted by its method's name. It may also
// send signals, and do things later on its thread, as a service does once its user has answered.
//
//   FakeBusService wallet("org.kde.kwalletd6", [](const QDBusMessage& call) -> FakeBusService::Reply {
//       if (call.member() == "isOpen") return QVariantList{false};
//       return std::nullopt;  // never answered
//   });
//   ... ; EXPECT_EQ(wallet.calls("open"), 0);

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QThread>
#include <QTimer>
#include <QVariant>

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

class FakeBusService : public QDBusVirtualObject {
public:
    // The reply's arguments, an error, or nothing: the call stays unanswered.
    struct Reply {
        Reply() = default;
        Reply(std::nullopt_t) {}
        Reply(QVariantList values) : arguments(std::move(values)) {}
        static Reply error(const QString& name)
        {
            Reply reply;
            reply.errorName = name;
            return reply;
        }

        std::optional<QVariantList> arguments;
        QString errorName;
    };
    using Answer = std::function<Reply(const QDBusMessage& call)>;

    FakeBusService(const QString& name, Answer answer)
        : connectionName_(QStringLiteral("fake-") + name),
          bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName_)),
          answer_(std::move(answer))
    {
        moveToThread(&thread_);
        thread_.start();
        registered_ = bus_.isConnected() && bus_.registerService(name) &&
                      bus_.registerVirtualObject(QStringLiteral("/"), this, QDBusConnection::SubPath);
    }
    ~FakeBusService() override
    {
        bus_.unregisterObject(QStringLiteral("/"));
        QDBusConnection::disconnectFromBus(connectionName_);
        thread_.quit();
        thread_.wait(threadEnd);
        // What the thread did is ordered before the members go by the mutex, which ThreadSanitizer
        // sees (it cannot see inside Qt's wait).
        const std::lock_guard<std::mutex> lock(mutex_);
    }
    FakeBusService(const FakeBusService&) = delete;
    FakeBusService& operator=(const FakeBusService&) = delete;

    // False when there is no session bus or another has the name.
    bool registered() const { return registered_; }

    int calls(const QString& method) const
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        const auto found = calls_.find(method);
        return found == calls_.end() ? 0 : found->second;
    }

    // From any thread.
    void sendSignal(const QString& path, const QString& interface, const QString& name, const QVariantList& arguments)
    {
        QDBusMessage signal = QDBusMessage::createSignal(path, interface, name);
        signal.setArguments(arguments);
        bus_.send(signal);
    }
    // From the service's own thread (an answer): runs `work` there after `delay`, unless the
    // service has gone by then.
    void later(std::chrono::milliseconds delay, std::function<void()> work)
    {
        QTimer::singleShot(delay, Qt::PreciseTimer, this, std::move(work));
    }

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& call, const QDBusConnection& connection) override
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        ++calls_[call.member()];
        const Reply reply = answer_(call);
        if (!reply.errorName.isEmpty())
            connection.send(call.createErrorReply(reply.errorName, reply.errorName));
        else if (reply.arguments)
            connection.send(call.createReply(*reply.arguments));
        return true;
    }

private:
    static constexpr unsigned long threadEnd = 5000;  // ms: it has nothing left to do by then

    QString connectionName_;
    QDBusConnection bus_;
    Answer answer_;
    QThread thread_;
    bool registered_ = false;
    mutable std::mutex mutex_;
    std::map<QString, int> calls_;
};
