/*
 * Shows each dialog modally and returns once the user has closed it. Message boxes are made here
 * on the heap and run through runDescribed, while the progress dialog and the login chooser come
 * from the caller, who keeps them.
 */
#include "MessageBoxDialogs.h"

#include "AccessibleNames.h"
#include "BatchProgress.h"
#include "LoginChooser.h"

namespace {

// Runs the box modally, its whole text also its description, and deletes it once closed.
QMessageBox::StandardButton runDescribed(QMessageBox* box)
{
    // The box must come from new and not be touched after exec(), whose result is returned by
    // value.
    box->setAttribute(Qt::WA_DeleteOnClose);
    describeWholeText(*box);
    return static_cast<QMessageBox::StandardButton>(box->exec());
}

}  // namespace

void MessageBoxDialogs::information(QWidget* parent, const QString& title, const QString& text)
{
    runDescribed(new QMessageBox(QMessageBox::Information, title, text, QMessageBox::Ok, parent));
}

QMessageBox::StandardButton MessageBoxDialogs::question(QWidget* parent, const QString& title, const QString& text,
                                                        QMessageBox::StandardButtons buttons,
                                                        QMessageBox::StandardButton defaultButton)
{
    auto* box = new QMessageBox(QMessageBox::Question, title, text, buttons, parent);
    box->setDefaultButton(defaultButton);
    return runDescribed(box);
}

void MessageBoxDialogs::detailedInformation(QWidget* parent, const QString& title, const QString& text,
                                            const QString& details)
{
    auto* box = new QMessageBox(QMessageBox::Information, title, text, QMessageBox::Ok, parent);
    // Set before runDescribed, which comes back only when the box is gone.
    box->setDetailedText(details);
    runDescribed(box);
}

bool MessageBoxDialogs::progress(BatchProgress& dialog)
{
    return dialog.exec() == QDialog::Accepted;
}

bool MessageBoxDialogs::chooseLogin(LoginChooser& dialog)
{
    // Closing or Escape counts as false, and only after true does the chooser's selected row stand
    // for a choice.
    return dialog.exec() == QDialog::Accepted;
}
