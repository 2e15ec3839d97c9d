#pragma once

#include "Dialogs.h"

// Real modal QMessageBoxes.
class MessageBoxDialogs : public Dialogs {
public:
    void information(QWidget* parent, const QString& title, const QString& text) override;
    QMessageBox::StandardButton question(QWidget* parent, const QString& title, const QString& text,
                                         QMessageBox::StandardButtons buttons,
                                         QMessageBox::StandardButton defaultButton) override;
};
