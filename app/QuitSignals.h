#pragma once

#include <QObject>

// Brings SIGINT, SIGTERM and SIGHUP to the event loop: the handler only writes the signal's number
// to a socket pair, and a notifier on the UI thread reads it and emits received(). A signal that
// was ignored when it came stays ignored; SIGPIPE (POSIX) is ignored meanwhile. One at a time;
// what each signal did before comes back when it goes. The end of the session (logout, shutdown)
// arrives as SIGTERM, on Linux and on Windows.
class QuitSignals : public QObject {
    Q_OBJECT
public:
    explicit QuitSignals(QObject* parent = nullptr);
    ~QuitSignals() override;
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

signals:
    void received(int signalNumber);

private:
    void readSignal();
};
