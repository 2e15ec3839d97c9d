#include "QuitSignals.h"

#include <QGuiApplication>
#include <QSessionManager>
#include <QWindow>

#include <windows.h>

#include <csignal>

// Windows' counterpart of the quit signals: the end of the session (logoff, shutdown, restart).
// Windows asks first (WM_QUERYENDSESSION, which Qt passes on as commitDataRequest) and ends the
// process soon after it has agreed, so the program does not agree: it stops as it does for
// SIGTERM, telling Windows why it holds the session meanwhile, and the session goes on once the
// program has ended.
namespace {

const wchar_t* const holdingReason = L"正在停止批量取关";

void holdSession()
{
    for (QWindow* window : QGuiApplication::topLevelWindows())
        if (window->isVisible())
            ShutdownBlockReasonCreate(reinterpret_cast<HWND>(window->winId()), holdingReason);
}

}  // namespace

QuitSignals::QuitSignals(QObject* parent) : QObject(parent)
{
    connect(qGuiApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
        manager.cancel();
        holdSession();
        readSignal();
    });
}

QuitSignals::~QuitSignals() = default;

void QuitSignals::readSignal()
{
    emit received(SIGTERM);
}
