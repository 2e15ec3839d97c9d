// The cookie field on its own: it tells an input method nothing of the cookie while typing,
// composing and pasting still work.
#include "support/window_LoggedInWindow.h"
#include "support/window_QtPrinters.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QInputMethodQueryEvent>
#include <QLineEdit>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace windowtest;

class WindowCookieField : public LoggedInWindow {
protected:
    QLineEdit& field() const { return *window->lineEdit; }

    void paste(const QString& line)
    {
        QGuiApplication::clipboard()->setText(line);
        QTest::keyClick(&field(), Qt::Key_V, Qt::ControlModifier);
        QGuiApplication::clipboard()->clear();
    }

    // Lets a notice queued by the edit come.
    QStringList noticesAfter() const
    {
        QCoreApplication::processEvents();
        return boxes->notices();
    }
};

// ---- Input methods ------------------------------------------------------------------------------

// Shorter pieces (a "=", a "0") turn up in any answer; from four characters on a piece is the cookie's.
constexpr int pieceLength = 4;

bool holdsPieceOf(const QString& text, const QString& secret)
{
    for (int i = 0; i + pieceLength <= secret.size(); ++i)
        if (text.contains(secret.mid(i, pieceLength)))
            return true;
    return false;
}

// Every query Qt has, one at a time, and all at once as an input context asks.
std::vector<Qt::InputMethodQueries> everyQuery()
{
    std::vector<Qt::InputMethodQueries> queries{Qt::ImQueryAll};
    for (int bit = 0; bit < 32; ++bit)
        queries.push_back(Qt::InputMethodQueries(1u << bit));
    return queries;
}

// The answers that hold a piece of the cookie, as "query: answer".
QStringList answersHoldingPieceOf(QLineEdit& field, const QString& cookie)
{
    QStringList found;
    for (const Qt::InputMethodQueries asked : everyQuery()) {
        QInputMethodQueryEvent query(asked);
        QCoreApplication::sendEvent(&field, &query);
        for (int bit = 0; bit < 32; ++bit) {
            const auto one = static_cast<Qt::InputMethodQuery>(1u << bit);
            const QString answer = query.value(one).toString();
            if ((asked & one) && holdsPieceOf(answer, cookie))
                found << QStringLiteral("%1: %2").arg(bit).arg(answer.left(40));
        }
    }
    return found;
}

// Where the cursor and the selection may be when an input method asks.
const std::vector<std::pair<const char*, std::function<void(QLineEdit&)>>> cursorPlaces{
    {"AtTheEnd", [](QLineEdit& field) { field.end(false); }},
    {"InTheMiddle", [](QLineEdit& field) { field.setCursorPosition(field.text().size() / 2); }},
    {"SelectionInTheMiddle", [](QLineEdit& field) { field.setSelection(8, 20); }},
    {"AllSelected", [](QLineEdit& field) { field.selectAll(); }},
};

// Asked for the text, the selection or the text before and after the cursor, the field answers as
// an empty one, wherever its cursor is; it still answers where to draw the candidates, that the
// text is hidden, and still takes an input method's and the keyboard's text.
TEST_F(WindowCookieField, AnInputMethodLearnsNothingOfTheCookieAndStillTypes)
{
    // Made of pieces found nowhere else in the program, so that any piece found is a leak.
    const QString cookie = QStringLiteral("DedeUserID=7350912; SESSDATA=q9Zk3xR7wP2m%2C1765432100%2Cb7f1e*c2; "
                                          "tavo_jct=5e8a0c3f9b7d1e2a4c6f8b0d2e4a6c8f; sid=Kj4Qv9Lm");
    field().setFocus();
    paste(cookie);
    ASSERT_EQ(field().text(), cookie);
    for (const auto& [where, place] : cursorPlaces) {
        SCOPED_TRACE(where);
        place(field());
        EXPECT_EQ(answersHoldingPieceOf(field(), cookie), QStringList());
        QInputMethodQueryEvent query(Qt::ImQueryAll);
        QCoreApplication::sendEvent(&field(), &query);
        EXPECT_EQ(query.value(Qt::ImSurroundingText).toString(), QString());
        EXPECT_EQ(query.value(Qt::ImCursorPosition).toInt(), 0);
        EXPECT_EQ(query.value(Qt::ImAnchorPosition).toInt(), 0);
        EXPECT_TRUE(query.value(Qt::ImEnabled).toBool());
        EXPECT_TRUE(query.value(Qt::ImCursorRectangle).toRect().isValid());
        EXPECT_TRUE(Qt::InputMethodHints(query.value(Qt::ImHints).toInt()) & Qt::ImhHiddenText);
    }

    field().end(false);
    QInputMethodEvent composing(QStringLiteral("ab"), {});
    QCoreApplication::sendEvent(&field(), &composing);
    QInputMethodEvent committed;
    committed.setCommitString(QStringLiteral("ab"));
    QCoreApplication::sendEvent(&field(), &committed);
    QTest::keyClicks(&field(), QStringLiteral("cd"));
    EXPECT_EQ(field().text(), cookie + QStringLiteral("abcd"));
    EXPECT_EQ(noticesAfter(), QStringList());
}

}  // namespace
