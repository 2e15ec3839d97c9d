#pragma once

#include <QMessageBox>
#include <QString>

class BatchProgress;
class LoginChooser;
class QWidget;

// The window's modal boxes, behind one seam so tests can answer them. information and question
// mirror QMessageBox's static functions of the same names.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    virtual void information(QWidget* parent, const QString& title, const QString& text) = 0;
    // An information box with `details` behind its button for them; no button when they are empty.
    virtual void detailedInformation(QWidget* parent, const QString& title, const QString& text,
                                     const QString& details) = 0;
    // Runs the progress dialog of a batch modally until it has closed. False when its loop was
    // ended from outside, before the batch had: the program is quitting.
    virtual bool progress(BatchProgress& dialog) = 0;
    // Runs the chooser among the logins found in the browsers modally; true when one was chosen.
    virtual bool chooseLogin(LoginChooser& dialog) = 0;
    virtual QMessageBox::StandardButton question(QWidget* parent, const QString& title, const QString& text,
                                                 QMessageBox::StandardButtons buttons,
                                                 QMessageBox::StandardButton defaultButton) = 0;
};
