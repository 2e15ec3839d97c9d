#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QObject>
#include <QVariant>

#include <functional>
#include <optional>

// One signal awaited from a keyring, caught from the moment this is made (before the call that
// leads to it) until it goes. The signals come as events to the thread that made it, which
// DbusDeadline::waitForUser lets in.
class DbusSignal : public QObject {
    Q_OBJECT
public:
    using Arguments = QList<QVariant>;
    using Match = std::function<bool(const Arguments&)>;

    DbusSignal(const QDBusConnection& bus, const QString& service, const QString& path, const QString& interface,
               const QString& name);
    ~DbusSignal() override;

    DbusSignal(const DbusSignal&) = delete;
    DbusSignal& operator=(const DbusSignal&) = delete;

    bool listening() const { return listening_; }
    // The arguments of the first signal caught so far that `matches`.
    std::optional<Arguments> caught(const Match& matches) const;

private slots:
    void take(const QDBusMessage& signal);

private:
    QDBusConnection bus_;
    QString service_;
    QString path_;
    QString interface_;
    QString name_;
    bool listening_ = false;
    QList<Arguments> caught_;
};
