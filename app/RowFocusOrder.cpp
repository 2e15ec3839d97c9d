#include "RowFocusOrder.h"

#include <QApplication>
#include <QSet>
#include <QString>
#include <QTableWidget>
#include <QWidget>

namespace {

constexpr int checkBoxColumn = 0;

// The last widget before the table in the window's focus order that Tab can reach.
QWidget* tabStopBefore(const QTableWidget& table)
{
    for (QWidget* w = table.previousInFocusChain(); w && w != &table; w = w->previousInFocusChain())
        if ((w->focusPolicy() & Qt::TabFocus) && !table.isAncestorOf(w) && !w->isWindow())
            return w;
    return nullptr;
}

void scrollToRowOf(QTableWidget& table, const QWidget* focused)
{
    if (!focused || focused->parentWidget() != table.viewport())
        return;
    for (int row = 0; row < table.rowCount(); ++row) {
        if (table.cellWidget(row, checkBoxColumn) == focused) {
            table.scrollTo(table.model()->index(row, checkBoxColumn));
            return;
        }
    }
}

}  // namespace

void letTabLeaveTable(QTableWidget& table)
{
    table.setTabKeyNavigation(false);
    QObject::connect(qApp, &QApplication::focusChanged, &table,
                     [&table](QWidget*, QWidget* now) { scrollToRowOf(table, now); });
}

void orderRowCheckBoxes(QTableWidget& table)
{
    QSet<QWidget*> boxes;
    QWidget* previous = tabStopBefore(table);
    for (int row = 0; row < table.rowCount(); ++row) {
        if (QWidget* box = table.cellWidget(row, checkBoxColumn)) {
            boxes.insert(box);
            QWidget::setTabOrder(previous, box);
            previous = box;
        }
    }
    // The boxes of the page replaced stay, shown, until the event loop deletes them; they leave
    // the focus order now.
    for (QWidget* child : table.viewport()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (!boxes.contains(child))
            child->setFocusPolicy(Qt::NoFocus);
}
