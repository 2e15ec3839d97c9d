#pragma once

#include "Dialogs.h"

// Real modal QMessageBoxes, each carrying its whole text for assistive technology, the real
// progress dialog and the real chooser of a browser login.
class MessageBoxDialogs : public Dialogs {
public:
    void information(QWidget* parent, const QString& title, const QString& text) override;
    void detailedInformation(QWidget* parent, const QString& title, const QString& text,
                             const QString& details) override;
    bool progress(BatchProgress& dialog) override;
    bool chooseLogin(LoginChooser& dialog) override;
    QMessageBox::StandardButton question(QWidget* parent, const QString& title, const QString& text,
                                         QMessageBox::StandardButtons buttons,
                                         QMessageBox::StandardButton defaultButton) override;
};
