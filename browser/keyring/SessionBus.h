#pragma once

#include <QDBusConnection>
#include <QString>

// A private connection to the session bus for the moment of one keyring look-up, closed when it
// goes: it reads the bus's address afresh and shares no state with other users of the bus.
class SessionBus {
public:
    SessionBus();
    ~SessionBus();

    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    bool connected() const { return connection_.isConnected(); }
    const QDBusConnection& connection() const { return connection_; }

private:
    QString name_;
    QDBusConnection connection_;
};
