#include "SessionBus.h"

#include <atomic>

namespace {

QString uniqueName()
{
    static std::atomic<int> next{0};
    return QStringLiteral("tavo-keyring-%1").arg(next++);
}

}  // namespace

SessionBus::SessionBus()
    : name_(uniqueName()), connection_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, name_))
{
}

SessionBus::~SessionBus()
{
    QDBusConnection::disconnectFromBus(name_);
}
