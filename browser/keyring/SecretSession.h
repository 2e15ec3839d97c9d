#pragma once

#include <QDBusConnection>
#include <QDBusObjectPath>

// A session of the Secret Service (the "plain" algorithm: the secret crosses this user's own bus
// as it is), closed when it goes.
class SecretSession {
public:
    SecretSession(const QDBusConnection& bus, const QDBusObjectPath& path) : bus_(bus), path_(path) {}
    ~SecretSession();

    SecretSession(const SecretSession&) = delete;
    SecretSession& operator=(const SecretSession&) = delete;

    const QDBusObjectPath& path() const { return path_; }

private:
    QDBusConnection bus_;
    QDBusObjectPath path_;
};
