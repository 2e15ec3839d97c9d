#include "AccessibleNames.h"

#include "MainWindow.h"

#include <QCheckBox>
#include <QMessageBox>
#include <QProgressBar>
#include <QTableWidgetItem>

void nameControls(MainWindow& form)
{
    form.label_3->setBuddy(form.lineEdit);
    // Item views take their name from themselves, not from a buddy.
    form.treeWidget->setAccessibleName(form.label->text());
    form.tableWidget->setAccessibleName(form.label_2->text());
    form.label_5->setAccessibleName(QStringLiteral("头像"));
}

void nameRowCheckBox(QCheckBox& box, QTableWidgetItem& boxCell, const QString& name, const QString& mid)
{
    const QString accountName = QStringLiteral("取关 %1（UID %2）").arg(name, mid);
    box.setAccessibleName(accountName);
    boxCell.setData(Qt::AccessibleTextRole, accountName);
}

void describeRowOutcome(QCheckBox& box, QTableWidgetItem& nameCell, const QString& outcome)
{
    box.setAccessibleDescription(outcome);
    nameCell.setData(Qt::AccessibleDescriptionRole, outcome);
}

void nameProgressBar(QProgressBar& bar)
{
    bar.setAccessibleName(QStringLiteral("取关进度"));
}

void describeWholeText(QMessageBox& box)
{
    box.setAccessibleDescription(box.text());
}
