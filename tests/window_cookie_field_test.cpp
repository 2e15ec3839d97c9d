// The cookie field on its own: it takes a line as long as a Cookie header may be whole and refuses
// a longer one with a notice, however the line comes in, rather than cut it; and it tells an input
// method nothing of the cookie while typing, composing and pasting still work.
#include "support/window_BrowserProfiles.h"
#include "support/window_LoggedInWindow.h"
#include "support/window_QtPrinters.h"

#include "CookieLineBound.h"

#include <QAccessible>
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

const QString tooLongNotice = QStringLiteral("cookie过长，未能填入，请检查cookie是否正确");
const QString before = QStringLiteral("typed0text");
constexpr int bound = CookieLineBound::maxLength;
// What a browser keeps of one cookie at most (name and value).
constexpr int browserCookieSize = 4096;

class WindowCookieField : public LoggedInWindow {
protected:
    QLineEdit& field() const { return *window->lineEdit; }

    // The sample's login followed by cookies of a browser's largest size, `length` characters in all.
    QString loginLineOfLength(int length) const
    {
        QString line = QString::fromStdString(tavo->cookie());
        for (int n = 0; line.size() < length; ++n) {
            const QString name = QStringLiteral("; pad%1=").arg(n, 2, 10, QLatin1Char('0'));
            const int left = length - line.size() - name.size();
            const int full = browserCookieSize - name.size();
            // A full cookie only where it leaves room for the next one's name and value.
            const int value = left - full > name.size() ? full : left;
            line += name + QString(value, QLatin1Char('x'));
        }
        return line;
    }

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

    BrowserHome browsers;
};

// ---- The line's bound ---------------------------------------------------------------------------

enum class Way { Pasted, TypedLastCharacter, ReadFromTheBrowser };

const char* nameOf(Way way)
{
    switch (way) {
    case Way::Pasted:
        return "Pasted";
    case Way::TypedLastCharacter:
        return "TypedLastCharacter";
    case Way::ReadFromTheBrowser:
        return "ReadFromTheBrowser";
    }
    return "?";
}

struct LineCase {
    Way way;
    int length;
    bool taken;
};

std::ostream& operator<<(std::ostream& out, const LineCase& c)
{
    return out << nameOf(c.way) << " " << c.length;
}

class WindowCookieFieldBound : public WindowCookieField, public ::testing::WithParamInterface<LineCase> {};

// A line at the bound goes in whole, past what QLineEdit takes by itself (32,767). One character
// more, or far more, is refused with one notice, and the field is as it was: not cut, not cleared,
// its cursor where it was, and nothing of the refused edit to undo.
TEST_P(WindowCookieFieldBound, TakesALineUpToTheBoundWholeAndRefusesALongerOne)
{
    const LineCase c = GetParam();
    const QString line = loginLineOfLength(c.length);
    ASSERT_EQ(line.size(), c.length);
    field().setFocus();
    if (c.way == Way::TypedLastCharacter) {
        paste(line.left(line.size() - 1));
        ASSERT_EQ(field().text().size(), line.size() - 1);
    } else {
        QTest::keyClicks(&field(), before);
    }
    const QString was = field().text();
    const int cursorWas = field().cursorPosition();

    switch (c.way) {
    case Way::Pasted:
        field().selectAll();
        paste(line);
        break;
    case Way::TypedLastCharacter:
        QTest::keyClick(&field(), line.back().toLatin1());
        break;
    case Way::ReadFromTheBrowser:
        browserstores::addFirefoxProfile(browsers.firefoxRoot(), "default-release",
                          cookiesSending(line.toStdString(), hostOf(tavo->service.baseUrl())));
        readFromBrowser(field());
        break;
    }

    // Sizes first: a failure then shows them rather than the lines.
    if (c.taken) {
        EXPECT_EQ(field().text().size(), line.size());
        EXPECT_TRUE(field().text() == line);
        EXPECT_EQ(noticesAfter(), QStringList());
    } else {
        EXPECT_EQ(field().text().size(), was.size());
        EXPECT_TRUE(field().text() == was);
        EXPECT_EQ(field().cursorPosition(), cursorWas);
        EXPECT_EQ(noticesAfter(), QStringList{tooLongNotice});
        QTest::keyClick(&field(), Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(field().text().size(), 0) << "undo takes back the edit before the refused one";
    }
    EXPECT_TRUE(tavo->service.requests().empty());
}

INSTANTIATE_TEST_SUITE_P(Lines, WindowCookieFieldBound,
                         ::testing::Values(LineCase{Way::Pasted, bound, true}, LineCase{Way::Pasted, bound + 1, false},
                                           LineCase{Way::Pasted, 3 * bound, false},
                                           LineCase{Way::TypedLastCharacter, bound, true},
                                           LineCase{Way::TypedLastCharacter, bound + 1, false},
                                           LineCase{Way::ReadFromTheBrowser, bound, true},
                                           LineCase{Way::ReadFromTheBrowser, bound + 1, false}),
                         [](const ::testing::TestParamInfo<LineCase>& info) {
                             return std::string(nameOf(info.param.way)) + "_" + std::to_string(info.param.length) +
                                    (info.param.taken ? "_Taken" : "_Refused");
                         });

// An assistive technology's edit sets the whole text (QAccessibleLineEdit goes through setText,
// which cuts at the field's maximum and keeps what the validator refuses): a line past the bound is
// put back all the same, with the one notice, and 确认 never sends a cut line.
TEST_F(WindowCookieField, AnAssistiveTechnologysEditPastTheBoundIsPutBack)
{
    const auto editable = [this] {
        return QAccessible::queryAccessibleInterface(&field())->editableTextInterface();
    };
    ASSERT_NE(editable(), nullptr);
    const std::vector<std::pair<const char*, std::function<void()>>> edits{
        {"an insertion one past the bound",
         [&] { editable()->insertText(before.size(), QString(bound + 1 - before.size(), QLatin1Char('x'))); }},
        {"a replacement far past it", [&] { editable()->replaceText(0, before.size(), QString(3 * bound, QLatin1Char('x'))); }},
    };
    for (const auto& [name, edit] : edits) {
        field().setText(before);
        boxes->boxes.clear();
        edit();
        EXPECT_TRUE(field().text() == before) << name << ": " << field().text().size() << " characters";
        EXPECT_EQ(noticesAfter(), QStringList{tooLongNotice}) << name;
    }
    editable()->insertText(before.size(), QStringLiteral("0more"));
    EXPECT_EQ(field().text(), before + QStringLiteral("0more")) << "an edit within the bound is taken";
    EXPECT_EQ(noticesAfter(), QStringList{tooLongNotice}) << "no notice for it";
}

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
