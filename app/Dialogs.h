#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

// The window's message boxes, behind one seam so tests can answer them. The operations mirror
// QMessageBox's static functions of the same names.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    virtual void information(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual QMessageBox::StandardButton question(QWidget* parent, const QString& title, const QString& text,
                                                 QMessageBox::StandardButtons buttons,
                                                 QMessageBox::StandardButton defaultButton) = 0;
};
