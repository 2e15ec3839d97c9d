#include "MessageBoxDialogs.h"

#include "BatchProgress.h"

void MessageBoxDialogs::information(QWidget* parent, const QString& title, const QString& text)
{
    QMessageBox::information(parent, title, text);
}

QMessageBox::StandardButton MessageBoxDialogs::question(QWidget* parent, const QString& title, const QString& text,
                                                        QMessageBox::StandardButtons buttons,
                                                        QMessageBox::StandardButton defaultButton)
{
    return QMessageBox::question(parent, title, text, buttons, defaultButton);
}

void MessageBoxDialogs::detailedInformation(QWidget* parent, const QString& title, const QString& text,
                                            const QString& details)
{
    auto* box = new QMessageBox(QMessageBox::Information, title, text, QMessageBox::Ok, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setDetailedText(details);
    box->exec();
}

bool MessageBoxDialogs::progress(BatchProgress& dialog)
{
    return dialog.exec() == QDialog::Accepted;
}
