// A Secret Service that never answers, as a keyring daemon that hangs: takes the service's name on
// the session bus with an object on this thread, says "ready" on standard output, then sleeps
// without ever running an event loop, so that every call to it waits unanswered. Ends when killed.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <chrono>
#include <cstdio>
#include <thread>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    QObject silent;
    if (!bus.isConnected() || !bus.registerService(QStringLiteral("org.freedesktop.secrets"))
        || !bus.registerObject(QStringLiteral("/org/freedesktop/secrets"), &silent, QDBusConnection::ExportAllContents)) {
        std::fprintf(stderr, "silent_secret_service: no session bus, or the Secret Service's name is taken\n");
        return 1;
    }
    std::puts("ready");
    std::fflush(stdout);
    for (;;)
        std::this_thread::sleep_for(std::chrono::hours(1));
}
