#include "HighDpiScaling.h"

#include <QCoreApplication>
#include <QtGlobal>

void enableHighDpiScaling()
{
    // Qt 6 always scales and has deprecated the switch.
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
#endif
}
