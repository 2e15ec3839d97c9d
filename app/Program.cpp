#include "Program.h"

#include "App.h"
#include "CoreDumps.h"
#include "FontSubstitutes.h"
#include "HighDpiScaling.h"
#include "QuitSignals.h"

#include "BrowserRead.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <exception>

int runProgram(int argc, char* argv[], ServiceSettings settings, const std::function<void(Main&)>& drive)
{
    // Before the cookie can exist in memory; without this protection the tool does not start.
    try {
        forbidCoreDumps();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tavo-unfollow: %s\n", e.what());
        return 1;
    }
    enableHighDpiScaling();
    QApplication app(argc, argv);
    installFontSubstitutes();
    Main window(std::move(settings));
    const QuitSignals quitSignals;
    QObject::connect(&quitSignals, &QuitSignals::received, &window, &Main::stopForSignal);
    window.show();
    if (drive)
        drive(window);
    const int status = app.exec();
    if (!window.stopBrowserRead(BrowserRead::stopWait)) {
        // The read is stuck in a call that nothing cuts short (a keyring over D-Bus). Its thread
        // cannot be joined and must not run on into Qt's teardown: the program leaves here. The
        // read holds nothing but this process's memory.
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}
