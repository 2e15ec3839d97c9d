#pragma once

#include "Dialogs.h"

// Real modal QMessageBoxes, each carrying its whole text for assistive technology, and the real
// progress dialog.
class MessageBoxDialogs : public Dialogs {
public:
    void information(QWidget* parent, const QString& title, const QString& text) override;
    void detailedInformation(QWidget* parent, const QString& title, const QString& text,
                             const QString& details) override;
    bool progress(BatchProgress& dialog) override;
    QMessageBox::StandardButton question(QWidget* parent, const QString& title, const QString& text,
                                         QMessageBox::StandardButtons buttons,
                                         QMessageBox::StandardButton defaultButton) override;
};
