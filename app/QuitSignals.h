#pragma once

#include <QObject>

// Brings SIGINT, SIGTERM and SIGHUP to the event loop: the handler only writes the signal's number
// to a socket pair, and a notifier on the UI thread reads it and emits received(). One at a time;
// the default handling comes back when it goes.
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
