#include "CookieFieldMenu.h"

#include "BrowserLoginTexts.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QRect>
#include <QVariant>

#include <utility>

namespace {

bool isShiftF10(const QKeyEvent& key)
{
    return key.key() == Qt::Key_F10 && key.modifiers() == Qt::ShiftModifier;
}

}  // namespace

CookieFieldMenu::CookieFieldMenu(QLineEdit& field, std::function<bool()> mayOpen)
    : QObject(&field), field_(field), mayOpen_(std::move(mayOpen))
{
    field_.setToolTip(cookieFieldToolTip());
    field_.installEventFilter(this);
}

bool CookieFieldMenu::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != &field_)
        return false;
    if (event->type() == QEvent::ContextMenu) {
        popUp(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    }
    if (event->type() == QEvent::KeyPress && isShiftF10(*static_cast<QKeyEvent*>(event))) {
        popUp(atTextCursor());
        return true;
    }
    return false;
}

void CookieFieldMenu::popUp(const QPoint& globalPos)
{
    if (!mayOpen_())
        return;
    // As QLineEdit opens its own menu: not modal, gone once closed.
    QMenu* menu = field_.createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addSeparator();
    QAction* entry = menu->addAction(browserEntryText());
    entry->setEnabled(entryEnabled_);
    connect(entry, &QAction::triggered, this, &CookieFieldMenu::readFromBrowser);
    menu->popup(globalPos);
}

QPoint CookieFieldMenu::atTextCursor() const
{
    return field_.mapToGlobal(field_.inputMethodQuery(Qt::ImCursorRectangle).toRect().center());
}
