#include "App.h"
#include "FontSubstitutes.h"

#include <QApplication>
#include <QCoreApplication>

// The resource bundle holding the window icon registers itself from its own unit's static
// initializer, before this function runs.
int main(int argc, char* argv[])
{
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication app(argc, argv);
    installFontSubstitutes();
    Main window;
    window.show();
    return app.exec();
}
