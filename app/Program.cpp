#include "Program.h"

#include "App.h"
#include "CoreDumps.h"
#include "FontSubstitutes.h"
#include "HighDpiScaling.h"
#include "QuitSignals.h"

#include <QApplication>

#include <cstdio>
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
    return app.exec();
}
