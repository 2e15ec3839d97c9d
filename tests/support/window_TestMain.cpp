// Entry point of the window tests: one application object for the whole executable, set up the
// way the tool's own start-up sets it up.
#include "FontSubstitutes.h"
#include "HighDpiScaling.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char* argv[])
{
    // Test discovery runs this executable outside CTest's environment, so the tests' platform is
    // the default here.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", TAVO_TEST_PLATFORM);
    enableHighDpiScaling();
    QApplication app(argc, argv);
    installFontSubstitutes();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
