#include "DialogPlacement.h"

#include <QPoint>
#include <QRect>
#include <QScreen>
#include <QSize>
#include <QWidget>

void centreOver(QWidget& dialog, const QWidget& window)
{
    dialog.adjustSize();
    const QRect over = window.frameGeometry();
    // Before it is first shown the dialog has no frame yet; it will get one like the window's.
    const QSize frameSize = dialog.size() + (over.size() - window.size());
    QRect placed(QPoint(), frameSize);
    placed.moveCenter(over.center());
    if (const QScreen* screen = window.screen()) {
        const QRect free = screen->availableGeometry();
        placed.moveRight(qMin(placed.right(), free.right()));
        placed.moveBottom(qMin(placed.bottom(), free.bottom()));
        placed.moveLeft(qMax(placed.left(), free.left()));
        placed.moveTop(qMax(placed.top(), free.top()));
    }
    dialog.move(placed.topLeft());
}
