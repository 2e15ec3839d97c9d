#include "App.h"
#include "CoreDumps.h"
#include "FontSubstitutes.h"
#include "HighDpiScaling.h"

#include <QApplication>

#include <cstdio>
#include <exception>

// The resource bundle holding the window icon registers itself from its own unit's static
// initializer, before this function runs.
int main(int argc, char* argv[])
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
    Main window;
    window.show();
    return app.exec();
}
