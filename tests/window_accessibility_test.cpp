// What assistive technology learns from the window, through Qt's accessibility API with Qt's
// accessibility switched on: the cookie never, in any event or text; the names of the controls and
// of each row's check box; a done row's outcome; the progress of a batch; a notice's text. And the
// keyboard: Tab through the rows and out of the table; the progress dialog's place. The cookie
// controls while the browsers are read.
#include "support/window_AccessibilityRecorder.h"
#include "support/window_BrowserProfiles.h"
#include "support/window_LoggedInWindow.h"
#include "support/window_QtPrinters.h"

#include "BatchProgress.h"
#include "MessageBoxDialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QCheckBox>
#include <QEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QRect>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace windowtest;

// Shorter pieces (a "=", a "; ") turn up in any text; from four characters on a piece is the cookie's.
constexpr int pieceLength = 4;

// The texts holding a piece of `secret` of pieceLength characters.
QStringList holdingPieceOf(const QStringList& texts, const QString& secret)
{
    QStringList found;
    for (const QString& text : texts) {
        for (int i = 0; i + pieceLength <= secret.size(); ++i) {
            if (text.contains(secret.mid(i, pieceLength))) {
                found << text.left(80);
                break;
            }
        }
    }
    return found;
}

QAccessibleInterface& interfaceOf(QObject* object)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(object);
    EXPECT_NE(iface, nullptr);
    return *iface;
}

QString accessibleName(QObject* object)
{
    return interfaceOf(object).text(QAccessible::Name);
}

QString descriptionOf(QObject* object)
{
    return interfaceOf(object).text(QAccessible::Description);
}

bool onlyBullets(const QString& text, QChar bullet)
{
    return text.count(bullet) == text.size();
}

class RecordingFirst {
protected:
    AccessibilityRecorder accessibility;
};

// The recorder is in place before the window, as the platform's bridge is.
class WindowAccessibility : public RecordingFirst, public LoggedInWindow {
protected:
    void TearDown() override { accessibility.stop(); }

    // Every text of every object of the program as assistive technology may read it now.
    static QStringList everyTextOfTheProgram() { return everyTextUnder(interfaceOf(qApp)); }
};

// ---- The cookie ---------------------------------------------------------------------------------

struct CookieEdit {
    const char* how;
    std::function<void(QLineEdit&, const QString&)> enter;
    std::function<void(QLineEdit&)> remove;  // none: the cookie stays
};

void pasteWithKeys(QLineEdit& field, const QString& cookie)
{
    QGuiApplication::clipboard()->setText(cookie);
    QTest::keyClick(&field, Qt::Key_V, Qt::ControlModifier);
    QGuiApplication::clipboard()->clear();
}

void typeIn(QLineEdit& field, const QString& cookie)
{
    QTest::keyClicks(&field, cookie);
}

void setIn(QLineEdit& field, const QString& cookie)
{
    field.setText(cookie);
}

// Through the field's menu, from the browser profile the test wrote with the cookie in it.
void readFromTheBrowser(QLineEdit& field, const QString& cookie)
{
    readFromBrowser(field);
    EXPECT_EQ(field.text(), cookie) << "the browser profile holds the cookie";
}

const std::vector<CookieEdit> cookieEdits{
    {"PastedWithCtrlV", pasteWithKeys, {}},
    {"Typed", typeIn, {}},
    {"Set", setIn, {}},
    {"PastedThenSelectedAndDeleted", pasteWithKeys,
     [](QLineEdit& field) {
         QTest::keyClick(&field, Qt::Key_A, Qt::ControlModifier);
         QTest::keyClick(&field, Qt::Key_Backspace);
     }},
    {"TypedThenDeletedCharacterByCharacter", typeIn,
     [](QLineEdit& field) {
         QTest::keyClick(&field, Qt::Key_Home);
         while (!field.text().isEmpty())
             QTest::keyClick(&field, Qt::Key_Delete);
     }},
    {"PastedThenOverwrittenAndCleared", pasteWithKeys,
     [](QLineEdit& field) {
         field.setText(QStringLiteral("another0text"));
         field.clear();
     }},
    {"ReadFromTheBrowser", readFromTheBrowser, {}},
    {"ReadFromTheBrowserThenUndone", readFromTheBrowser,
     [](QLineEdit& field) { QTest::keyClick(&field, Qt::Key_Z, Qt::ControlModifier); }},
};

// Whatever way the cookie goes in and out of the field, read from the browser included, the
// field's text events carry only bullets, as many as it shows, and nothing any object gives
// assistive technology holds a piece of the cookie, neither while it is in the field nor after.
TEST_F(WindowAccessibility, TheCookieNeverReachesAssistiveTechnology)
{
    // Made of pieces found nowhere else in the program, so that any piece found is a leak.
    const QString cookie = QStringLiteral("DedeUserID=7350912; SESSDATA=q9Zk3xR7wP2m%2C1765432100%2Cb7f1e*c2; "
                                          "tavo_jct=5e8a0c3f9b7d1e2a4c6f8b0d2e4a6c8f; sid=Kj4Qv9Lm");
    const BrowserHome browsers;
    browserstores::addFirefoxProfile(browsers.firefoxRoot(), "default-release",
                                     cookiesSending(cookie.toStdString(), hostOf(tavo->service.baseUrl())));
    QLineEdit& field = *window->lineEdit;
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    field.setFocus();
    for (const CookieEdit& edit : cookieEdits) {
        SCOPED_TRACE(edit.how);
        field.clear();
        accessibility.events.clear();

        edit.enter(field, cookie);
        ASSERT_EQ(field.text(), cookie);
        const QChar bullet = field.displayText().at(0);
        const QStringList whileInField = everyTextOfTheProgram();
        if (edit.remove) {
            edit.remove(field);
            ASSERT_TRUE(field.text().isEmpty());
        }

        int inserted = 0;
        int removed = 0;
        QStringList carried;
        QStringList read;
        QStringList notBullets;
        for (const RecordedEvent& event : accessibility.events) {
            carried << event.carried;
            read << event.texts;
            if (event.object != &field)
                continue;
            for (const QString& text : event.carried)
                if (!onlyBullets(text, bullet))
                    notBullets << text;
            if (event.type == QAccessible::TextInserted || event.type == QAccessible::TextUpdated)
                inserted += event.carried.back().size();
            if (event.type == QAccessible::TextRemoved || event.type == QAccessible::TextUpdated)
                removed += event.carried.front().size();
        }
        EXPECT_EQ(notBullets, QStringList());
        EXPECT_GE(inserted, cookie.size()) << "the field's text events reached the recorder";
        if (edit.remove) {
            EXPECT_GE(removed, cookie.size());
        }
        EXPECT_EQ(holdingPieceOf(carried, cookie), QStringList());
        EXPECT_EQ(holdingPieceOf({carried.join(QString())}, cookie), QStringList()) << "put together";
        EXPECT_EQ(holdingPieceOf(read, cookie), QStringList());
        EXPECT_EQ(holdingPieceOf(whileInField, cookie), QStringList());
        EXPECT_EQ(holdingPieceOf(everyTextOfTheProgram(), cookie), QStringList());
    }
}

// Bullets and not nothing: the field is still a password field named by its caption.
TEST_F(WindowAccessibility, TheCookieFieldIsAPasswordFieldNamedByItsCaption)
{
    window->lineEdit->setText(QString::fromStdString(tavo->cookie()));
    QAccessibleInterface& field = interfaceOf(window->lineEdit);
    EXPECT_EQ(field.role(), QAccessible::EditableText);
    EXPECT_TRUE(field.state().passwordEdit);
    EXPECT_EQ(field.text(QAccessible::Name), QStringLiteral("cookie:"));
    const auto labels = field.relations(QAccessible::Label);
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels.front().first->object(), window->label_3);
    EXPECT_EQ(field.text(QAccessible::Value).size(), window->lineEdit->displayText().size());
    EXPECT_EQ(field.textInterface()->characterCount(), window->lineEdit->displayText().size());
}

// ---- A read of the browsers ----------------------------------------------------------------------

// The bus the test runs on: BrowserHome points the program at none, the case below back at it.
const std::string testSessionBus = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS").toStdString();

int stateChangesOf(const std::vector<RecordedEvent>& events, const QObject* object)
{
    return static_cast<int>(std::count_if(events.begin(), events.end(), [object](const RecordedEvent& event) {
        return event.object == object && event.type == QAccessible::StateChanged;
    }));
}

// While a read waits on a keyring that never answers (support/browser/silent-keyring-session.sh),
// assistive technology hears the cookie field and 确认 become unavailable, finds them so, and hears
// them come back when the read ends.
TEST_F(WindowAccessibility, DuringAReadTheCookieControlsAreUnavailableThenComeBack)
{
    if (!qEnvironmentVariableIsSet("TAVO_TEST_SILENT_KEYRING"))
        GTEST_SKIP() << "needs a Secret Service that never answers: run under support/browser/silent-keyring-session.sh";
    const BrowserHome browsers;
    const EnvironmentOverride bus("DBUS_SESSION_BUS_ADDRESS", testSessionBus);
    browserstores::ChromiumStoreOptions v11;
    v11.prefix = "v11";
    v11.password = "only0in0the0keyring";
    browserstores::addChromiumProfile(browsers.chromiumRoot(), "Default", "Person 1",
                                      cookiesSending(tavo->cookie(), hostOf(tavo->service.baseUrl())), v11);
    QLineEdit& field = *window->lineEdit;
    accessibility.events.clear();

    chooseBrowserEntry(field);
    QTest::qWait(300);
    EXPECT_TRUE(interfaceOf(&field).state().disabled);
    EXPECT_TRUE(interfaceOf(window->pushButton_3).state().disabled);
    EXPECT_EQ(stateChangesOf(accessibility.events, &field), 1);
    EXPECT_EQ(stateChangesOf(accessibility.events, window->pushButton_3), 1);

    ASSERT_TRUE(awaitBrowserRead(field));
    EXPECT_FALSE(interfaceOf(&field).state().disabled);
    EXPECT_FALSE(interfaceOf(window->pushButton_3).state().disabled);
    EXPECT_EQ(stateChangesOf(accessibility.events, &field), 2);
    EXPECT_EQ(stateChangesOf(accessibility.events, window->pushButton_3), 2);
}

// ---- Names and outcomes -------------------------------------------------------------------------

TEST_F(WindowAccessibility, NamesTheControlsAndEveryRowsCheckBoxForItsAccount)
{
    logIn();
    open(games);
    EXPECT_EQ(accessibleName(window->treeWidget), QStringLiteral("分组列表"));
    EXPECT_EQ(accessibleName(window->tableWidget), QStringLiteral("UP主列表"));
    EXPECT_EQ(accessibleName(window->label_5), QStringLiteral("头像"));
    QAccessibleTableInterface* table = interfaceOf(window->tableWidget).tableInterface();
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(window->tableWidget->rowCount(), 50);
    for (int row = 0; row < window->tableWidget->rowCount(); ++row) {
        const QString expected = QStringLiteral("取关 %1（UID %2）").arg(shownNames().at(row), shownIds().at(row));
        EXPECT_EQ(accessibleName(box(row)), expected) << row;
        QAccessibleInterface* cell = table->cellAt(row, 0);
        ASSERT_NE(cell, nullptr) << row;
        EXPECT_EQ(cell->text(QAccessible::Name), expected) << row;
    }
}

Fault atThirdUnfollow(Fault fault)
{
    fault.skip = 2;
    fault.times = 1;
    return fault;
}

// What assistive technology learns of each row of the page after a batch of every row that ended
// early: its check box's and its name cell's description, and whether its box is available.
class WindowBatchOutcomes : public WindowAccessibility {
protected:
    void unfollowAllEndingEarly(const Fault& fault, std::optional<ProgressMove> move)
    {
        logIn();
        open(music);
        click(window->pushButton_4);
        tavo->service.setFault(modifyPath, fault);
        boxes->move = move;
        boxes->answers.push_back(QMessageBox::Yes);
        click(window->pushButton);
        ASSERT_EQ(boxes->notices().size(), 1);
    }

    void expectOutcomes(const QStringList& outcomes, const std::vector<bool>& available) const
    {
        QAccessibleTableInterface* table = interfaceOf(window->tableWidget).tableInterface();
        ASSERT_NE(table, nullptr);
        ASSERT_EQ(window->tableWidget->rowCount(), outcomes.size());
        for (int row = 0; row < outcomes.size(); ++row) {
            EXPECT_EQ(descriptionOf(box(row)), outcomes.at(row)) << row;
            EXPECT_EQ(table->cellAt(row, 1)->text(QAccessible::Description), outcomes.at(row)) << row;
            EXPECT_EQ(interfaceOf(box(row)).state().disabled, !available.at(row)) << row;
        }
    }
};

const QString unfollowed = QStringLiteral("已取关");
const QString unknown = QStringLiteral("结果未知");

TEST_F(WindowBatchOutcomes, StoppedRowsAlreadyUnfollowedSaySoAndAreUnavailable)
{
    Fault held;
    held.held = true;
    // The request under way when stopped, the third, is answered right after the stop.
    unfollowAllEndingEarly(atThirdUnfollow(held),
                           ProgressMove{ProgressMove::Kind::PressStop, 2, [this] { tavo->service.release(); }});
    expectOutcomes({unfollowed, unfollowed, unfollowed, QString(), QString()}, {false, false, false, true, true});
}

TEST_F(WindowBatchOutcomes, ARowWhoseReplyWasCutOffIsOfUnknownOutcomeAndStaysAvailable)
{
    Fault cutOff;
    cutOff.dropMidBody = true;
    unfollowAllEndingEarly(atThirdUnfollow(cutOff), std::nullopt);
    expectOutcomes({unfollowed, unfollowed, unknown, QString(), QString()}, {false, false, true, true, true});
}

// ---- The batch's progress and its notice ----------------------------------------------------------

TEST_F(WindowAccessibility, ABatchAnnouncesItsCountAndEachAccount)
{
    logIn();
    open(music);
    tick({0, 1, 2});
    const QStringList names = shownNames().mid(0, 3);
    accessibility.events.clear();
    boxes->answers.push_back(QMessageBox::Yes);
    click(window->pushButton);
    ASSERT_EQ(boxes->progresses.size(), 1u);

    QStringList renamed;
    QStringList barValues;
    for (const RecordedEvent& event : accessibility.events) {
        if (event.type == QAccessible::NameChanged)
            renamed << event.name;
        if (event.type == QAccessible::ValueChanged && event.name == QStringLiteral("取关进度"))
            barValues << event.carried;
    }
    for (int k = 0; k < names.size(); ++k) {
        EXPECT_TRUE(renamed.contains(QStringLiteral("正在取消关注：") + names.at(k))) << k;
        if (k > 0) {
            EXPECT_TRUE(renamed.contains(QStringLiteral("%1/3").arg(k))) << k;
            EXPECT_TRUE(barValues.contains(QString::number(k))) << k;
        }
    }
}

struct NoticeBox {
    const char* kind;
    std::function<void(MessageBoxDialogs&, QWidget*, const QString&)> show;
};

// The real boxes, each answered as it appears; assistive technology reads the whole text from the box.
TEST_F(WindowAccessibility, EveryBoxCarriesItsWholeTextAsItsDescription)
{
    const QString text = QStringLiteral("已停止批量取关\n已取关 2 个，未发送 3 个。");
    const std::vector<NoticeBox> kinds{
        {"Information", [](MessageBoxDialogs& d, QWidget* w, const QString& t) { d.information(w, QStringLiteral("提示"), t); }},
        {"Detailed",
         [](MessageBoxDialogs& d, QWidget* w, const QString& t) {
             d.detailedInformation(w, QStringLiteral("提示"), t, QStringLiteral("name（UID 1）"));
         }},
        {"Question",
         [](MessageBoxDialogs& d, QWidget* w, const QString& t) {
             d.question(w, QStringLiteral("提示"), t, QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
         }},
    };
    MessageBoxDialogs dialogs;
    for (const NoticeBox& kind : kinds) {
        SCOPED_TRACE(kind.kind);
        QString described;
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&described] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                described = descriptionOf(box);
                box->done(0);
            }
        });
        answer.start(10);
        kind.show(dialogs, window.get(), text);
        EXPECT_EQ(described, text);
    }
}

// ---- Keyboard and placement -----------------------------------------------------------------------

class WindowKeyboard : public LoggedInWindow {
protected:
    struct Step {
        QWidget* focus;
        bool inView;  // for a row's check box: all of it within the table's view
    };

    // Where the focus goes with each of `steps` presses of `key`, from `start`.
    std::vector<Step> walk(QWidget* start, Qt::Key key, int steps) const
    {
        start->setFocus(Qt::TabFocusReason);
        std::vector<Step> reached;
        for (int i = 0; i < steps; ++i) {
            QTest::keyClick(QApplication::focusWidget(), key);
            QCoreApplication::processEvents();
            QWidget* focus = QApplication::focusWidget();
            reached.push_back({focus, window->tableWidget->viewport()->rect().contains(focus->geometry())});
        }
        return reached;
    }
};

// On a page that replaced another, whose boxes are still on their way out.
TEST_F(WindowKeyboard, TabGoesThroughTheRowsAndOnOutOfTheTableEitherWay)
{
    logIn();
    open(games);
    click(window->pushButton_6);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    const int rows = window->tableWidget->rowCount();
    ASSERT_EQ(rows, 50);

    const std::vector<Step> forward = walk(box(0), Qt::Key_Tab, rows);
    for (int row = 1; row < rows; ++row) {
        EXPECT_EQ(forward.at(row - 1).focus, box(row)) << row;
        EXPECT_TRUE(forward.at(row - 1).inView) << row;
    }
    EXPECT_EQ(forward.back().focus, window->pushButton_4);  // 全选, the control after the table

    const std::vector<Step> backward = walk(window->pushButton_4, Qt::Key_Backtab, rows + 1);
    for (int row = rows - 1; row >= 0; --row) {
        EXPECT_EQ(backward.at(rows - 1 - row).focus, box(row)) << row;
        EXPECT_TRUE(backward.at(rows - 1 - row).inView) << row;
    }
    EXPECT_EQ(backward.back().focus, window->pushButton_3);  // 确认, the control before it
    EXPECT_EQ(window->tableWidget->focusPolicy(), Qt::NoFocus);
}

// Notes where each progress dialog stands once it shows its first request.
class ProgressDialogWatch : public QObject {
public:
    ProgressDialogWatch() { qApp->installEventFilter(this); }
    ~ProgressDialogWatch() override { qApp->removeEventFilter(this); }

    std::vector<QRect> placed;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* dialog = qobject_cast<BatchProgress*>(watched);
        if (dialog && event->type() == QEvent::Show) {
            connect(dialog, &BatchProgress::shown, this, [this, dialog](int index) {
                if (index == 0)
                    placed.push_back(dialog->frameGeometry());
            });
        }
        return false;
    }
};

// Wherever the window stands, the dialog opens over its middle.
TEST_F(WindowKeyboard, TheProgressDialogOpensCentredOverTheWindow)
{
    logIn();
    open(music);
    ProgressDialogWatch watch;
    const std::vector<QPoint> windowPlaces{QPoint(30, 20), QPoint(230, 210)};
    for (const QPoint& place : windowPlaces) {
        window->move(place);
        QCoreApplication::processEvents();
        tick({0});
        boxes->answers.push_back(QMessageBox::Yes);
        click(window->pushButton);
    }
    ASSERT_EQ(watch.placed.size(), windowPlaces.size());
    for (std::size_t i = 0; i < windowPlaces.size(); ++i) {
        const QPoint windowCentre = QRect(windowPlaces[i], window->frameGeometry().size()).center();
        const QPoint offCentre = watch.placed[i].center() - windowCentre;
        EXPECT_LE(offCentre.manhattanLength(), 2) << i << ": " << watch.placed[i].x() << "," << watch.placed[i].y();
    }
}

}  // namespace
