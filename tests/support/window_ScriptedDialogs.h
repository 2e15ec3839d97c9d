#pragma once

#include "Dialogs.h"

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

#include <deque>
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
};

// Records every box instead of showing it and answers questions from a queue the test fills.
class ScriptedDialogs : public Dialogs {
public:
    std::vector<ShownBox> boxes;
    std::deque<QMessageBox::StandardButton> answers;

    void information(QWidget* parent, const QString& title, const QString& text) override
    {
        boxes.push_back({ShownBox::Kind::Information, parent, title, text, QMessageBox::Ok, QMessageBox::NoButton});
    }

    QMessageBox::StandardButton question(QWidget* parent, const QString& title, const QString& text,
                                         QMessageBox::StandardButtons buttons,
                                         QMessageBox::StandardButton defaultButton) override
    {
        boxes.push_back({ShownBox::Kind::Question, parent, title, text, buttons, defaultButton});
        if (answers.empty()) {
            ADD_FAILURE() << "unexpected question: " << text.toStdString();
            return QMessageBox::NoButton;
        }
        const QMessageBox::StandardButton answer = answers.front();
        answers.pop_front();
        return answer;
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
};
