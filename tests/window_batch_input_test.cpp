// While a batch runs, nothing of the window behind the progress dialog acts, however it is
// reached. The modal dialog keeps the user's pointer and keys away, but an assistive technology's
// press action fires a button behind it all the same, an event can be delivered straight to a
// widget, and a queued signal lands inside the dialog's loop. Each of these during a held unfollow:
// nothing goes out beside the batch, the table stays as it was until the batch's notice, no second
// batch starts, no tick changes; and the dialog's own 停止, pressed by an assistive technology,
// still stops it.
#include "support/window_AccessibilityRecorder.h"
#include "support/window_LoggedInWindow.h"
#include "support/window_QtPrinters.h"

#include "CookieFieldMenu.h"
#include "CookieLineBound.h"

#include <QAccessible>
#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace windowtest;

// How something reaches the window behind the progress dialog.
enum class Path {
    PressAction,      // the press action of the button's accessible interface
    SpaceKey,         // the space key, delivered to the button
    DoubleClick,      // a double-click on the open group's item, delivered to the tree
    MenuKey,          // Shift+F10, delivered to the cookie field: its menu would open
    QueuedMenuEntry,  // the field menu's 从浏览器读取 cookie, its signal queued into the dialog's loop
    ToggleARow,       // the toggle action of a ticked row's check box
};

struct Reach {
    const char* name;
    Path path;
    QPushButton* MainWindow::*button = nullptr;  // for a press action or a key
};

void PrintTo(const Reach& c, std::ostream* out)
{
    *out << c.name;
}

class RecordingFirst {
protected:
    AccessibilityRecorder accessibility;
};

// The recorder is in place before the window, as the platform's bridge is.
class WindowInputDuringABatch : public RecordingFirst,
                                public LoggedInWindow,
                                public ::testing::WithParamInterface<Reach> {
protected:
    void TearDown() override { accessibility.stop(); }

    void reach(const Reach& c)
    {
        QPushButton* button = c.button ? window.get()->*c.button : nullptr;
        switch (c.path) {
        case Path::PressAction:
            QAccessible::queryAccessibleInterface(button)->actionInterface()->doAction(
                QAccessibleActionInterface::pressAction());
            // The press lands a moment later, as an animated click.
            EXPECT_TRUE(QTest::qWaitFor([button] { return !button->isDown(); }));
            break;
        case Path::SpaceKey:
            QTest::keyClick(button, Qt::Key_Space);
            break;
        case Path::DoubleClick:
            // Qt's items offer no double-click action: a tool that makes one sends these events.
            doubleClickItem(groupItem(games));
            break;
        case Path::MenuKey:
            QTest::keyClick(window->lineEdit, Qt::Key_F10, Qt::ShiftModifier);
            break;
        case Path::QueuedMenuEntry:
            emit window->lineEdit->findChild<CookieFieldMenu*>()->readFromBrowser();
            break;
        case Path::ToggleARow:
            QAccessible::queryAccessibleInterface(window->tableWidget->cellWidget(2, 0))
                ->actionInterface()
                ->doAction(QAccessibleActionInterface::toggleAction());
            break;
        }
        QCoreApplication::processEvents();
    }
};

TEST_P(WindowInputDuringABatch, NothingButTheProgressDialogActs)
{
    const Reach& c = GetParam();
    logIn();
    openAtPage(games, 2);
    tick({0, 1, 2});
    const QStringList ids = shownIds();
    const int groups = window->treeWidget->topLevelItemCount();
    holdTheSecondUnfollow();
    // While the second unfollow is held: the window is reached, and nothing of it has changed.
    const auto reachTheWindow = [&] {
        reach(c);
        EXPECT_EQ(shownIds(), ids);
        EXPECT_EQ(tickedRows(), (std::vector<int>{0, 1, 2}));
        EXPECT_EQ(window->treeWidget->topLevelItemCount(), groups);
        EXPECT_EQ(window->session().page, 2);
        EXPECT_EQ(boxes->boxes.size(), 1u) << "only the question so far";
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "a menu opened";
        EXPECT_TRUE(window->lineEdit->isEnabled()) << "a read of the browsers began";
    };
    // Then 停止 is pressed, and the held reply comes within the stop's grace.
    boxes->move = ProgressMove{ProgressMove::Kind::PressStopByAssistiveTechnology, 1,
                               [this] { tavo->service.release(); }, reachTheWindow};
    forget();
    boxes->answers.push_back(QMessageBox::Yes);

    click(window->pushButton);

    for (const RecordedRequest& request : tavo->service.requests())
        EXPECT_EQ(request.path, modifyPath) << request.query;
    EXPECT_EQ(requestsTo(modifyPath).size(), 2u);
    EXPECT_EQ(boxes->progresses.size(), 1u) << "a second batch";
    EXPECT_EQ(boxes->notices(), QStringList{QStringLiteral("已停止批量取关\n已取关 2 个，未发送 1 个。")});
    EXPECT_EQ(shownIds(), ids);
    EXPECT_EQ(tickedRows(), std::vector<int>{2});
    for (const int row : {0, 1})
        EXPECT_TRUE(window->tableWidget->item(row, 1)->font().strikeOut()) << row;
    // A menu that opened all the same goes, not to outlive the test.
    if (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
}

INSTANTIATE_TEST_SUITE_P(
    Paths, WindowInputDuringABatch,
    ::testing::Values(Reach{"PressConfirm", Path::PressAction, &MainWindow::pushButton_3},
                      Reach{"PressOpen", Path::PressAction, &MainWindow::pushButton_2},
                      Reach{"PressTickAll", Path::PressAction, &MainWindow::pushButton_4},
                      Reach{"PressUntickAll", Path::PressAction, &MainWindow::pushButton_5},
                      Reach{"PressNextPage", Path::PressAction, &MainWindow::pushButton_6},
                      Reach{"PressPreviousPage", Path::PressAction, &MainWindow::pushButton_7},
                      Reach{"PressUnfollow", Path::PressAction, &MainWindow::pushButton},
                      Reach{"SpaceOnOpen", Path::SpaceKey, &MainWindow::pushButton_2},
                      Reach{"DoubleClickTheGroup", Path::DoubleClick},
                      Reach{"CookieFieldMenuKey", Path::MenuKey},
                      Reach{"QueuedReadFromTheBrowser", Path::QueuedMenuEntry},
                      Reach{"ToggleATickedRow", Path::ToggleARow}),
    [](const ::testing::TestParamInfo<Reach>& info) { return std::string(info.param.name); });

// ---- What comes up meanwhile waits for the batch's end ------------------------------------------

class WindowBatchHolds : public LoggedInWindow {
protected:
    // Ticks three rows of 游戏区's first page and answers the question with yes; the second
    // unfollow is held while `during` runs, then let go.
    void unfollowWhile(const std::function<void()>& during)
    {
        logIn();
        openAtPage(games, 1);
        tick({0, 1, 2});
        holdTheSecondUnfollow();
        boxes->move = ProgressMove{ProgressMove::Kind::PressStop, 1, [this] { tavo->service.release(); }, during};
        forget();
        boxes->answers.push_back(QMessageBox::Yes);
        click(window->pushButton);
    }
};

// An assistive technology's edit of the cookie field past its bound, behind the progress dialog:
// the field puts the line back, and its notice comes after the batch's, not over the dialog.
TEST_F(WindowBatchHolds, TheCookieFieldsNoticeComesAfterTheBatchs)
{
    QString fieldBefore;
    QStringList noticesDuring;
    unfollowWhile([&] {
        fieldBefore = window->lineEdit->text();
        QAccessible::queryAccessibleInterface(window->lineEdit)
            ->editableTextInterface()
            ->replaceText(0, fieldBefore.size(), QString(CookieLineBound::maxLength + 1, QLatin1Char('x')));
        QCoreApplication::processEvents();
        noticesDuring = boxes->notices();
    });

    EXPECT_EQ(noticesDuring, QStringList());
    EXPECT_TRUE(window->lineEdit->text() == fieldBefore);
    EXPECT_EQ(boxes->notices(), (QStringList{QStringLiteral("已停止批量取关\n已取关 2 个，未发送 1 个。"),
                                             QStringLiteral("cookie过长，未能填入，请检查cookie是否正确")}));
}

// Scripted boxes that run something while the batch's notice is on show, as a signal or the
// session's end would arrive during its modal loop.
class NoticeHook : public ScriptedDialogs {
public:
    std::function<void()> atNotice;

    void detailedInformation(QWidget* parent, const QString& title, const QString& text, const QString& details) override
    {
        ScriptedDialogs::detailedInformation(parent, title, text, details);
        if (auto hook = std::exchange(atNotice, nullptr))
            hook();
    }
};

class WindowQuitAtTheBatchsNotice : public LoggedInWindow {
protected:
    WindowQuitAtTheBatchsNotice()
    {
        auto dialogs = std::make_unique<NoticeHook>();
        hook = dialogs.get();
        boxes = dialogs.get();
        window = std::make_unique<Main>(tavo->settings(), std::move(dialogs));
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    ~WindowQuitAtTheBatchsNotice() override
    {
        // The quit goes with one run of the application's loop, not to end later tests' loops.
        QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
    }

    NoticeHook* hook = nullptr;
};

// SIGTERM (or the session's end, which comes the same way) while the notice of a whole batch is
// on show: the program quits, and the reload of page 1 never goes out.
TEST_F(WindowQuitAtTheBatchsNotice, SendsNothingMore)
{
    logIn();
    openAtPage(games, 1);
    tick({0, 1});
    forget();
    boxes->answers.push_back(QMessageBox::Yes);
    hook->atNotice = [this] {
        tavo->service.clearRequests();
        window->stopForSignal(SIGTERM);
    };

    click(window->pushButton);

    EXPECT_EQ(boxes->notices(), QStringList{QStringLiteral("一键取消关注成功！")});
    EXPECT_TRUE(tavo->service.requests().empty()) << "the reload went out after the quit";
}

}  // namespace
