#pragma once

#include "BatchProgress.h"
#include "Dialogs.h"
#include "LoginChooser.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QCoreApplication>
#include <QLabel>
#include <QMessageBox>
#include <QObject>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWidget>
#include <QWindow>

#include <qpa/qwindowsysteminterface.h>

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

// A message box as the window asked for it.
struct ShownBox {
    enum class Kind { Information, Question };
    Kind kind = Kind::Information;
    QWidget* parent = nullptr;
    QString title;
    QString text;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    QString details;  // the detail text behind the box's button; empty: no such button
};

// What a user does to the progress dialog, or to the window behind it, once the dialog shows the
// request for the batch's account `atIndex` going out.
struct ProgressMove {
    // PressStopByAssistiveTechnology: the press action of 停止's accessible interface, as a
    // screen reader sends it; the move has taken effect once the stop has.
    enum class Kind { PressStop, PressStopByAssistiveTechnology, PressEscape, CloseDialog, CloseWindow, QuitProgram };
    Kind kind = Kind::PressStop;
    int atIndex = 0;
    // Done once the move has taken effect, e.g. letting go the reply the service held until then:
    // right after it, or for a quit at the first event round after the dialog's loop has ended
    // (the window stops the batch before it runs one).
    std::function<void()> then = {};
    // Done first, while the request is in flight: something done to the window behind, say.
    std::function<void()> first = {};
};

// The real progress dialog as it ran: what it showed at each request, and right after the move.
struct ShownProgress {
    QWidget* parent = nullptr;
    QStringList counts;    // "k/n" at each request, in order
    QStringList accounts;  // the account line at each request
    QString afterMove;     // the account line right after the scripted move
    bool dialogShownAfterMove = false;
    bool windowShownAfterMove = false;
    std::chrono::steady_clock::time_point movedAt;   // just before the move
    std::chrono::steady_clock::time_point closedAt;  // when the dialog's loop had ended
};

// The real chooser of a browser login as it showed.
struct ShownChooser {
    QWidget* parent = nullptr;
    QString title;
    QStringList columns;
    std::vector<QStringList> rows;  // the texts of each row, top first
    int selectedRow = -1;           // the row selected when it opened
    QStringList everyText;          // every text of its widgets: the prompt, the headers, the rows, the buttons
};

// Records every message box instead of showing it and answers questions from a queue the test
// fills. The progress dialog and the login chooser are the real ones, run modally; a scripted move
// acts on the progress dialog as a user, and the chooser is answered as a user answers it.
class ScriptedDialogs : public Dialogs {
public:
    std::vector<ShownBox> boxes;
    std::deque<QMessageBox::StandardButton> answers;
    std::optional<ProgressMove> move;
    std::vector<ShownProgress> progresses;
    std::vector<ShownChooser> choosers;
    // The row the user clicks in the chooser before pressing 确定; none: 取消.
    std::optional<int> loginRow;

    void information(QWidget* parent, const QString& title, const QString& text) override
    {
        boxes.push_back({ShownBox::Kind::Information, parent, title, text, QMessageBox::Ok, QMessageBox::NoButton, {}});
    }

    void detailedInformation(QWidget* parent, const QString& title, const QString& text,
                             const QString& details) override
    {
        boxes.push_back(
            {ShownBox::Kind::Information, parent, title, text, QMessageBox::Ok, QMessageBox::NoButton, details});
    }

    QMessageBox::StandardButton question(QWidget* parent, const QString& title, const QString& text,
                                         QMessageBox::StandardButtons buttons,
                                         QMessageBox::StandardButton defaultButton) override
    {
        boxes.push_back({ShownBox::Kind::Question, parent, title, text, buttons, defaultButton, {}});
        if (answers.empty()) {
            ADD_FAILURE() << "unexpected question: " << text.toStdString();
            return QMessageBox::NoButton;
        }
        const QMessageBox::StandardButton answer = answers.front();
        answers.pop_front();
        return answer;
    }

    bool progress(BatchProgress& dialog) override
    {
        progresses.push_back({dialog.parentWidget(), {}, {}, {}, false, false, {}, {}});
        const std::size_t slot = progresses.size() - 1;
        QObject::connect(&dialog, &BatchProgress::shown, &dialog, [this, slot, &dialog](int index) {
            ShownProgress& shown = progresses[slot];
            shown.counts << dialog.countText();
            shown.accounts << dialog.accountText();
            if (move && move->atIndex == index)
                act(dialog, shown);
        });
        const bool accepted = dialog.exec() == QDialog::Accepted;
        progresses[slot].closedAt = std::chrono::steady_clock::now();
        if (afterTheLoop) {
            QTimer::singleShot(0, afterTheLoop);
            afterTheLoop = nullptr;
        }
        return accepted;
    }

    bool chooseLogin(LoginChooser& dialog) override
    {
        QTimer::singleShot(0, &dialog, [this, &dialog] {
            choosers.push_back(shown(dialog));
            answer(dialog);
        });
        return dialog.exec() == QDialog::Accepted;
    }

    // The texts of the information boxes, in the order shown.
    QStringList notices() const
    {
        QStringList texts;
        for (const ShownBox& box : boxes)
            if (box.kind == ShownBox::Kind::Information)
                texts << box.text;
        return texts;
    }

private:
    static ShownChooser shown(const LoginChooser& dialog)
    {
        ShownChooser seen;
        seen.parent = dialog.parentWidget();
        seen.title = dialog.windowTitle();
        const QTreeWidget& list = *dialog.list();
        for (int column = 0; column < list.columnCount(); ++column)
            seen.columns << list.headerItem()->text(column);
        for (int row = 0; row < list.topLevelItemCount(); ++row) {
            QStringList texts;
            for (int column = 0; column < list.columnCount(); ++column)
                texts << list.topLevelItem(row)->text(column);
            seen.rows.push_back(texts);
            seen.everyText << texts;
        }
        seen.selectedRow = list.indexOfTopLevelItem(list.currentItem());
        for (const QLabel* label : dialog.findChildren<QLabel*>())
            seen.everyText << label->text();
        for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
            seen.everyText << button->text();
        seen.everyText << seen.title << seen.columns;
        return seen;
    }

    void answer(LoginChooser& dialog) const
    {
        if (!loginRow) {
            QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
            return;
        }
        QTreeWidget& list = *dialog.list();
        QTreeWidgetItem* item = list.topLevelItem(*loginRow);
        if (!item) {
            ADD_FAILURE() << "the chooser has no row " << *loginRow;
            dialog.reject();
            return;
        }
        QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, list.visualItemRect(item).center());
        QTest::mouseClick(dialog.acceptButton(), Qt::LeftButton);
    }

    // The close request a window manager sends, on the path Qt takes for it, which refuses it to a
    // window that a modal dialog blocks. QWindow::close() is no stand-in: Qt 6 lets it through.
    static void askWindowSystemToClose(QWidget* widget)
    {
        QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(widget->windowHandle());
    }

    void act(BatchProgress& dialog, ShownProgress& shown)
    {
        QWidget* window = dialog.parentWidget()->window();
        if (move->first)
            move->first();
        shown.movedAt = std::chrono::steady_clock::now();
        switch (move->kind) {
        case ProgressMove::Kind::PressStop:
            QTest::mouseClick(dialog.stopButton(), Qt::LeftButton);
            break;
        case ProgressMove::Kind::PressStopByAssistiveTechnology:
            QAccessible::queryAccessibleInterface(dialog.stopButton())
                ->actionInterface()
                ->doAction(QAccessibleActionInterface::pressAction());
            // The press lands a moment later, as an animated click; the stop disables the button.
            EXPECT_TRUE(QTest::qWaitFor([&dialog] { return !dialog.stopButton()->isEnabled(); }))
                << "the press action on 停止 did not stop the batch";
            break;
        case ProgressMove::Kind::PressEscape:
            QTest::keyClick(&dialog, Qt::Key_Escape);
            break;
        case ProgressMove::Kind::CloseDialog:  // e.g. its title bar's button
            askWindowSystemToClose(&dialog);
            break;
        case ProgressMove::Kind::CloseWindow:
            askWindowSystemToClose(window);
            break;
        // Every loop ended from outside; the real session's end is program_logout_test's.
        case ProgressMove::Kind::QuitProgram:
            QCoreApplication::exit(0);
            break;
        }
        if (move->kind == ProgressMove::Kind::QuitProgram)
            afterTheLoop = move->then;
        else if (move->then)
            move->then();
        shown.afterMove = dialog.accountText();
        shown.dialogShownAfterMove = dialog.isVisible();
        shown.windowShownAfterMove = window->isVisible();
    }

    std::function<void()> afterTheLoop;  // a quit's `then`, kept until the dialog's loop has ended
};
