// The tool's own start-up, step for step as app/Program.cpp does it (the resource bundle registers
// itself as its unit loads), ending once the window is exposed.
#include "App.h"
#include "ExposeWatcher.h"
#include "FontSubstitutes.h"
#include "HighDpiScaling.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    enableHighDpiScaling();
    QApplication app(argc, argv);
    ExposeWatcher watcher;
    installFontSubstitutes();
    Main window;
    window.show();
    return app.exec();
}
