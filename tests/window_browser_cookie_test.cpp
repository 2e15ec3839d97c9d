// Reading the cookie out of the user's browsers through the cookie field's context menu, opened
// as a user opens it: one login fills the field as a paste would and sends nothing; among several
// the user chooses; none gives one notice saying why per browser found, and which are not
// installed. The browsers' files stay as they were and nothing appears in the runtime or temp folder. Then
// 确认 with the line read lists the groups. The read runs off the UI thread: with a keyring that
// never answers the window paints and answers meanwhile, and the read ends by its deadline.
#include "support/window_BrowserProfiles.h"
#include "support/window_LoggedInWindow.h"
#include "support/window_QtPrinters.h"

#include "LoginChooser.h"
#include "MessageBoxDialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDateTime>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMenu>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace windowtest;
using browserstores::TestCookie;

const QString noticeTitle = QStringLiteral("提示");
const QString noLoginHead = QStringLiteral("没有在浏览器中找到 Tavo 的登录：");
const QString manualWay = QStringLiteral("仍可按 README 中的说明手动复制 cookie。");
const QString sealedExplained = QStringLiteral(
    "新版 Chrome 和 Edge 把 cookie 加密封存在浏览器自身，其他程序无法读取，本工具也不会尝试；请改用 Firefox 登录 Tavo。");
const QString lastUsedFormat = QStringLiteral("yyyy-MM-dd HH:mm");

// The browsers looked at, in the notice's order.
const QStringList linuxBrowsers{QStringLiteral("Firefox"),       QStringLiteral("Chromium"),
                                QStringLiteral("Google Chrome"), QStringLiteral("Microsoft Edge"),
                                QStringLiteral("Brave"),         QStringLiteral("Vivaldi"),
                                QStringLiteral("Opera")};

// The notice when no login was found: each browser found with its reason, in the notice's order,
// then those not installed (the rest) on one line.
QString noLoginNotice(const std::map<QString, QString>& reasons, bool sealed = false)
{
    QStringList lines{noLoginHead};
    QStringList notInstalled;
    for (const QString& browser : linuxBrowsers) {
        const auto reason = reasons.find(browser);
        if (reason == reasons.end())
            notInstalled << browser;
        else
            lines << browser + QStringLiteral("：") + reason->second;
    }
    if (!notInstalled.isEmpty())
        lines << QStringLiteral("未安装：") + notInstalled.join(QStringLiteral("、"));
    lines << QString();
    if (sealed)
        lines << sealedExplained;
    lines << manualWay;
    return lines.join(QLatin1Char('\n'));
}

class WindowBrowserCookie : public LoggedInWindow {
protected:
    std::string host() const { return hostOf(tavo->service.baseUrl()); }

    // The sample's login as a browser holds it for the stand-in's host.
    std::vector<TestCookie> sampleLogin() const { return cookiesSending(tavo->cookie(), host()); }

    std::string addFirefox(const std::string& name, const std::vector<TestCookie>& cookies,
                           const browserstores::FirefoxStoreOptions& options = {}) const
    {
        return browserstores::addFirefoxProfile(browsers.firefoxRoot(), name, cookies, options);
    }

    std::string addChromium(const std::string& folder, const std::string& name, const std::vector<TestCookie>& cookies,
                            const browserstores::ChromiumStoreOptions& options = {}) const
    {
        return browserstores::addChromiumProfile(browsers.chromiumRoot(), folder, name, cookies, options);
    }

    // Reads from the browsers through the menu; the browsers' files must be as they were, and the
    // runtime and temp folder as empty, afterwards.
    void readLeavingNoTrace(MenuWay way = MenuWay::RightClick)
    {
        const auto before = browsers.browserFiles();
        readFromBrowser(*window->lineEdit, way);
        EXPECT_TRUE(shownMenus().empty());
        EXPECT_TRUE(browsers.browserFiles() == before) << "the browsers' files changed";
        EXPECT_EQ(browsers.scratchEntries(), std::vector<std::string>());
    }

    // Presses 确认 with what the field holds: the sample's groups must be listed, with no box.
    void expectConfirmListsTheGroups()
    {
        QTest::mouseClick(window->pushButton_3, Qt::LeftButton);
        EXPECT_EQ(boxes->notices(), QStringList());
        EXPECT_EQ(window->treeWidget->topLevelItemCount(), static_cast<int>(tavo->service.data().groups.size()));
        EXPECT_EQ(requestsTo(tagsPath).size(), 1u);
    }

    BrowserHome browsers;
};

// ---- One login ----------------------------------------------------------------------------------

class WindowBrowserCookieMenu : public WindowBrowserCookie, public ::testing::WithParamInterface<MenuWay> {};

// Right click, menu key or Shift+F10: one menu, Qt's own entries, a separator, then the entry,
// which starts the read (with no browser installed: the notice says so).
TEST_P(WindowBrowserCookieMenu, OpensWithQtsOwnEntriesThenTheEntryThatReads)
{
    QLineEdit& field = *window->lineEdit;
    field.setText(QStringLiteral("typed0text"));
    const std::unique_ptr<QMenu> qtsOwn(field.createStandardContextMenu());
    QStringList expected;
    for (const QAction* action : qtsOwn->actions())
        expected << (action->isSeparator() ? QStringLiteral("--") : action->text());
    expected << QStringLiteral("--") << browserEntry;

    openContextMenu(field, GetParam());
    const std::vector<QMenu*> menus = shownMenus();
    ASSERT_EQ(menus.size(), 1u);
    QStringList shown;
    for (const QAction* action : menus.front()->actions())
        shown << (action->isSeparator() ? QStringLiteral("--") : action->text());
    EXPECT_EQ(shown, expected);
    QAction* entry = entryOf(*menus.front(), browserEntry);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry, menus.front()->actions().back());
    EXPECT_TRUE(entry->isEnabled());
    EXPECT_EQ(field.toolTip(), QStringLiteral("右键菜单可从浏览器读取 cookie"));

    QTest::keyClick(menus.front(), Qt::Key_Escape);
    EXPECT_TRUE(shownMenus().empty());
    QCoreApplication::processEvents();
    EXPECT_TRUE(field.isEnabled()) << "closed without choosing, the menu started a read";
    EXPECT_EQ(boxes->notices(), QStringList());

    readLeavingNoTrace(GetParam());
    const QString noneInstalled = noLoginNotice({});
    EXPECT_EQ(boxes->notices(), QStringList{noneInstalled});
    EXPECT_EQ(field.text(), QStringLiteral("typed0text"));
}

// The line replaces what the field held, as a paste over the whole text does, and nothing is
// sent until 确认.
TEST_P(WindowBrowserCookieMenu, OneLoginFillsTheFieldAndSendsNothing)
{
    addFirefox("default-release", sampleLogin());
    window->lineEdit->setText(QStringLiteral("stale0cookie"));

    readLeavingNoTrace(GetParam());

    EXPECT_EQ(window->lineEdit->text().toStdString(), tavo->cookie());
    EXPECT_EQ(boxes->notices(), QStringList());
    EXPECT_TRUE(boxes->choosers.empty());
    EXPECT_TRUE(tavo->service.requests().empty());
    EXPECT_EQ(window->treeWidget->topLevelItemCount(), 0);
    expectConfirmListsTheGroups();
}

INSTANTIATE_TEST_SUITE_P(Ways, WindowBrowserCookieMenu,
                         ::testing::Values(MenuWay::RightClick, MenuWay::MenuKey, MenuWay::ShiftF10),
                         [](const ::testing::TestParamInfo<MenuWay>& info) { return std::string(nameOf(info.param)); });

// Undo takes the line back as it takes back a paste of it in a password field.
TEST_F(WindowBrowserCookie, UndoTakesTheLineBackAsItTakesBackAPaste)
{
    addFirefox("default-release", sampleLogin());
    QLineEdit& field = *window->lineEdit;
    const auto undone = [&field](const std::function<void()>& fill) {
        field.clear();
        field.setFocus();
        QTest::keyClicks(&field, QStringLiteral("typed"));
        fill();
        const bool undoable = field.isUndoAvailable();
        QTest::keyClick(&field, Qt::Key_Z, Qt::ControlModifier);
        return std::make_pair(undoable, field.text());
    };
    const auto pasted = undone([&field, this] {
        QGuiApplication::clipboard()->setText(QString::fromStdString(tavo->cookie()));
        field.selectAll();
        field.paste();
        QGuiApplication::clipboard()->clear();
    });
    const auto read = undone([&field] { readFromBrowser(field); });
    EXPECT_TRUE(read.first);
    EXPECT_EQ(read, pasted);
}

// A running Firefox keeps its newest rows in its write-ahead log: a login that only the log holds,
// in the folder Firefox uses on this system (%APPDATA% on Windows), fills the field.
TEST_F(WindowBrowserCookie, ReadsALoginThatOnlyRunningFirefoxsLogHolds)
{
    std::vector<TestCookie> cookies = sampleLogin();
    for (TestCookie& cookie : cookies)
        cookie.recent = true;
    const auto files = browserstores::filesUnder(addFirefox("default-release", cookies));
    for (const TestCookie& cookie : cookies) {
        if (cookie.value.size() >= 8) {
            ASSERT_EQ(files.at("cookies.sqlite").find(cookie.value), std::string::npos) << "in the database: " << cookie.name;
            ASSERT_NE(files.at("cookies.sqlite-wal").find(cookie.value), std::string::npos) << cookie.name;
        }
    }

    readLeavingNoTrace();

    EXPECT_EQ(window->lineEdit->text().toStdString(), tavo->cookie());
    EXPECT_EQ(boxes->notices(), QStringList());
    expectConfirmListsTheGroups();
}

// ---- Several logins -----------------------------------------------------------------------------

// Firefox's profile holds another account's login; a second profile named 工作 holds the sample's:
// Chromium's on Linux, Firefox's on Windows, where the Chromium family is sealed.
class WindowBrowserCookieChooser : public WindowBrowserCookie {
protected:
    WindowBrowserCookieChooser()
    {
        addFirefox("default-release", browserstores::loginCookies(host(), otherUser));
        if (runningOnWindows())
            addFirefox("工作", sampleLogin());
        else
            addChromium("Profile 1", "工作", sampleLogin());
    }

    const std::string otherUser = "43";
    const QString secondBrowser = runningOnWindows() ? QStringLiteral("Firefox") : QStringLiteral("Chromium");
};

TEST_F(WindowBrowserCookieChooser, ListsBothAccountsAndTheChosenOneFillsTheField)
{
    boxes->loginRow = 1;
    readLeavingNoTrace();

    ASSERT_EQ(boxes->choosers.size(), 1u);
    const ShownChooser& chooser = boxes->choosers.front();
    EXPECT_EQ(chooser.parent, window.get());
    EXPECT_EQ(chooser.title, QStringLiteral("选择登录"));
    EXPECT_EQ(chooser.columns, (QStringList{QStringLiteral("浏览器"), QStringLiteral("配置"), QStringLiteral("用户 ID"),
                                            QStringLiteral("上次使用")}));
    ASSERT_EQ(chooser.rows.size(), 2u);
    EXPECT_EQ(chooser.rows[0].mid(0, 3), (QStringList{QStringLiteral("Firefox"), QStringLiteral("default-release"),
                                                      QString::fromStdString(otherUser)}));
    EXPECT_EQ(chooser.rows[1].mid(0, 3), (QStringList{secondBrowser, QStringLiteral("工作"),
                                                      QString::fromStdString(tavo->service.data().userId)}));
    EXPECT_EQ(chooser.selectedRow, 0);
    // The Firefox profile was last used when its store was written, just now.
    const QDateTime firefoxUsed = QDateTime::fromString(chooser.rows[0].at(3), lastUsedFormat);
    ASSERT_TRUE(firefoxUsed.isValid()) << chooser.rows[0].at(3).toStdString();
    EXPECT_LE(std::abs(firefoxUsed.secsTo(QDateTime::currentDateTime())), 120);
    const QString secondUsed = chooser.rows[1].at(3);
    EXPECT_TRUE(secondUsed == QStringLiteral("未知") || QDateTime::fromString(secondUsed, lastUsedFormat).isValid())
        << secondUsed.toStdString();
    // The user ids only: no cookie value of either login.
    const QString shownTexts = chooser.everyText.join(QLatin1Char('\n'));
    for (const std::vector<TestCookie>& login : {browserstores::loginCookies(host(), otherUser), sampleLogin()}) {
        for (const TestCookie& cookie : login) {
            if (cookie.name != "DedeUserID") {
                EXPECT_FALSE(shownTexts.contains(QString::fromStdString(cookie.value))) << cookie.name;
            }
        }
    }

    EXPECT_EQ(window->lineEdit->text().toStdString(), tavo->cookie());
    EXPECT_EQ(boxes->notices(), QStringList());
    EXPECT_TRUE(tavo->service.requests().empty());
    expectConfirmListsTheGroups();
}

// A read that ends while a batch runs shows nothing over the progress dialog: its chooser comes,
// and the field takes the chosen line, once the batch's notice is over.
TEST_F(WindowBrowserCookieChooser, AReadThatEndsDuringABatchIsShownOnceTheBatchIsOver)
{
    logIn();
    open(games);
    tick({0, 1, 2});
    holdTheSecondUnfollow();
    bool shownDuringTheBatch = true;
    boxes->move = ProgressMove{ProgressMove::Kind::PressStop, 1, [this] { tavo->service.release(); }, [&] {
                                   // Two small stores: the read has long ended by then.
                                   QTest::qWait(500);
                                   shownDuringTheBatch = !boxes->choosers.empty() || window->lineEdit->isEnabled();
                               }};
    forget();
    boxes->answers.push_back(QMessageBox::Yes);
    boxes->loginRow = 1;

    window->readCookieFromBrowser();
    click(window->pushButton);

    EXPECT_FALSE(shownDuringTheBatch);
    EXPECT_EQ(boxes->notices(), QStringList{QStringLiteral("已停止批量取关\n已取关 2 个，未发送 1 个。")});
    EXPECT_EQ(boxes->choosers.size(), 1u);
    EXPECT_TRUE(window->lineEdit->isEnabled());
    EXPECT_EQ(window->lineEdit->text().toStdString(), tavo->cookie());
}

TEST_F(WindowBrowserCookieChooser, CancelChangesNothing)
{
    window->lineEdit->setText(QStringLiteral("typed0text"));
    readLeavingNoTrace(MenuWay::ShiftF10);
    EXPECT_EQ(boxes->choosers.size(), 1u);
    EXPECT_EQ(window->lineEdit->text(), QStringLiteral("typed0text"));
    EXPECT_EQ(boxes->notices(), QStringList());
    EXPECT_TRUE(tavo->service.requests().empty());
}

// The real chooser behind the real seam, answered with the keyboard and the mouse.
struct ChooserAnswer {
    const char* how;
    std::function<void(LoginChooser&)> answer;
    bool chosen;
    std::size_t row;
};

TEST_F(WindowBrowserCookie, TheRealChooserChoosesByItsButtonsKeysAndDoubleClick)
{
    const auto rowCentre = [](LoginChooser& dialog, int row) {
        return dialog.list()->visualItemRect(dialog.list()->topLevelItem(row)).center();
    };
    const std::vector<ChooserAnswer> answers{
        {"Enter", [](LoginChooser& d) { QTest::keyClick(d.list(), Qt::Key_Return); }, true, 0},
        {"DownThenEnter",
         [](LoginChooser& d) {
             QTest::keyClick(d.list(), Qt::Key_Down);
             QTest::keyClick(d.list(), Qt::Key_Return);
         },
         true, 1},
        {"ClickRowThenOk",
         [&rowCentre](LoginChooser& d) {
             QTest::mouseClick(d.list()->viewport(), Qt::LeftButton, Qt::NoModifier, rowCentre(d, 1));
             QTest::mouseClick(d.acceptButton(), Qt::LeftButton);
         },
         true, 1},
        {"DoubleClickRow",  // as a mouse delivers it: a click, the second press as a double-click, its release
         [&rowCentre](LoginChooser& d) {
             QWidget* rows = d.list()->viewport();
             QTest::mouseClick(rows, Qt::LeftButton, Qt::NoModifier, rowCentre(d, 1));
             QTest::mouseDClick(rows, Qt::LeftButton, Qt::NoModifier, rowCentre(d, 1));
             QTest::mouseRelease(rows, Qt::LeftButton, Qt::NoModifier, rowCentre(d, 1));
         },
         true, 1},
        {"Cancel", [](LoginChooser& d) { QTest::mouseClick(d.cancelButton(), Qt::LeftButton); }, false, 0},
        {"Escape", [](LoginChooser& d) { QTest::keyClick(d.list(), Qt::Key_Escape); }, false, 0},
    };
    const std::vector<BrowserLogin> logins{{"Firefox", "default-release", "43", std::nullopt, "DedeUserID=43; tavo_jct=a"},
                                           {"Brave", "Person 2", "44", std::nullopt, "DedeUserID=44; tavo_jct=b"}};
    MessageBoxDialogs dialogs;
    for (const ChooserAnswer& answer : answers) {
        SCOPED_TRACE(answer.how);
        LoginChooser chooser(window.get(), logins);
        ASSERT_EQ(chooser.list()->topLevelItemCount(), 2);
        EXPECT_EQ(chooser.list()->topLevelItem(1)->text(3), QStringLiteral("未知"));
        EXPECT_EQ(chooser.acceptButton()->text(), QStringLiteral("确定"));
        EXPECT_EQ(chooser.cancelButton()->text(), QStringLiteral("取消"));
        bool wasModal = false;
        QTimer::singleShot(0, &chooser, [&chooser, &answer, &wasModal] {
            wasModal = QApplication::activeModalWidget() == &chooser;
            answer.answer(chooser);
        });
        const bool chosen = dialogs.chooseLogin(chooser);
        EXPECT_TRUE(wasModal);
        EXPECT_EQ(chosen, answer.chosen);
        if (chosen) {
            EXPECT_EQ(chooser.chosen(), answer.row);
        }
    }
}

// ---- No login -----------------------------------------------------------------------------------

class WindowBrowserCookieNone;

struct NoLoginCase {
    const char* name;
    std::function<void(WindowBrowserCookieNone&)> write;
    std::map<QString, QString> reasons;  // the browsers not named here: not installed
    bool writesChromium;                 // Linux's Chromium family: on Windows it is sealed (below)
};

void PrintTo(const NoLoginCase& c, std::ostream* out)
{
    *out << c.name;
}

const QString noLogin = QStringLiteral("没有登录 Tavo");
const QString expired = QStringLiteral("登录已过期");
const QString unreadable = QStringLiteral("cookie 文件被锁定或已损坏，无法读取");
const QString keyringNoItem = QStringLiteral("系统密钥环里没有该浏览器的密钥");
const QString badValue = QStringLiteral("cookie 中有无效的值");

class WindowBrowserCookieNone : public WindowBrowserCookie, public ::testing::WithParamInterface<NoLoginCase> {
public:
    using WindowBrowserCookie::addChromium;
    using WindowBrowserCookie::addFirefox;
    using WindowBrowserCookie::sampleLogin;

    std::vector<TestCookie> sampleLoginExpired() const
    {
        std::vector<TestCookie> cookies = sampleLogin();
        for (TestCookie& cookie : cookies)
            cookie.expiresIn = -std::chrono::hours(1);
        return cookies;
    }

    std::vector<TestCookie> sampleLoginElsewhere() const
    {
        return cookiesSending(tavo->cookie(), "other.test");
    }
};

// One notice, titled 提示, with each browser's reason; the field as it was and nothing sent.
TEST_P(WindowBrowserCookieNone, OneNoticeSaysWhyPerBrowser)
{
    if (GetParam().writesChromium && runningOnWindows())
        GTEST_SKIP() << "the Chromium family is sealed on Windows: OnWindowsTheChromiumFamilyIsSealed";
    GetParam().write(*this);
    window->lineEdit->setText(QStringLiteral("typed0text"));

    readLeavingNoTrace();

    ASSERT_EQ(boxes->boxes.size(), 1u);
    EXPECT_EQ(boxes->boxes.front().kind, ShownBox::Kind::Information);
    EXPECT_EQ(boxes->boxes.front().title, noticeTitle);
    EXPECT_EQ(boxes->boxes.front().text, noLoginNotice(GetParam().reasons));
    EXPECT_TRUE(boxes->choosers.empty());
    EXPECT_EQ(window->lineEdit->text(), QStringLiteral("typed0text"));
    EXPECT_TRUE(tavo->service.requests().empty());
}

const std::vector<NoLoginCase> noLoginCases{
    {"NoBrowser", [](WindowBrowserCookieNone&) {}, {}, false},
    {"FirefoxLoginExpired",
     [](WindowBrowserCookieNone& test) { test.addFirefox("default-release", test.sampleLoginExpired()); },
     {{QStringLiteral("Firefox"), expired}},
     false},
    {"LoginOfAnotherSiteAndExpiredLogin",
     [](WindowBrowserCookieNone& test) {
         test.addFirefox("default-release", test.sampleLoginElsewhere());
         test.addChromium("Default", "Person 1", test.sampleLoginExpired());
     },
     {{QStringLiteral("Firefox"), noLogin}, {QStringLiteral("Chromium"), expired}},
     true},
    {"CorruptStores",
     [](WindowBrowserCookieNone& test) {
         const std::string profile = test.addFirefox("default-release", test.sampleLogin());
         browserstores::writeTextFile(profile + "/cookies.sqlite", std::string(4096, 'x'));
         browserstores::ChromiumStoreOptions damaged;
         damaged.badPadding = true;
         test.addChromium("Default", "Person 1", test.sampleLogin(), damaged);
     },
     {{QStringLiteral("Firefox"), unreadable}, {QStringLiteral("Chromium"), unreadable}},
     true},
    {"KeyringAwayAndAControlCharacter",
     [](WindowBrowserCookieNone& test) {
         std::vector<TestCookie> cookies = test.sampleLogin();
         cookies.back().value = "fake\x01sid";
         test.addFirefox("default-release", cookies);
         browserstores::ChromiumStoreOptions keyring;
         keyring.prefix = "v11";
         keyring.password = "from0the0keyring";
         test.addChromium("Default", "Person 1", test.sampleLogin(), keyring);
     },
     {{QStringLiteral("Firefox"), badValue}, {QStringLiteral("Chromium"), keyringNoItem}},
     true},
};

INSTANTIATE_TEST_SUITE_P(Cases, WindowBrowserCookieNone, ::testing::ValuesIn(noLoginCases),
                         [](const ::testing::TestParamInfo<NoLoginCase>& info) { return std::string(info.param.name); });

// ---- Values no request may carry ----------------------------------------------------------------

struct UnsendableValue {
    const char* name;
    std::string value;
};

void PrintTo(const UnsendableValue& v, std::ostream* out)
{
    *out << v.name;
}

class WindowBrowserCookieUnsendable : public WindowBrowserCookie, public ::testing::WithParamInterface<UnsendableValue> {};

// A C1 control the sender refuses, and a byte that is not UTF-8 as Firefox stores it, raw: the
// field would hold other bytes than the browser sends. The browser's reason, the field empty.
TEST_P(WindowBrowserCookieUnsendable, GivesThatBrowsersReasonAndLeavesTheFieldEmpty)
{
    std::vector<TestCookie> cookies = sampleLogin();
    cookies.back().value = GetParam().value;
    addFirefox("default-release", cookies);

    readLeavingNoTrace();

    const QString firefoxBadValue = noLoginNotice({{QStringLiteral("Firefox"), badValue}});
    EXPECT_EQ(boxes->notices(), QStringList{firefoxBadValue});
    EXPECT_TRUE(boxes->choosers.empty());
    EXPECT_EQ(window->lineEdit->text(), QString());
    EXPECT_TRUE(tavo->service.requests().empty());
}

INSTANTIATE_TEST_SUITE_P(Values, WindowBrowserCookieUnsendable,
                         ::testing::Values(UnsendableValue{"NextLine", "fake\xC2\x85sid"},
                                           UnsendableValue{"NotUtf8", "fake\xFFsid"}),
                         [](const ::testing::TestParamInfo<UnsendableValue>& info) { return std::string(info.param.name); });

// ---- A keyring that never answers ---------------------------------------------------------------

// The bus the test runs on: BrowserHome points the program at none, this fixture back at it.
const std::string testSessionBus = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS").toStdString();

// Counts the paint events of a widget.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget& widget) { widget.installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

// Chromium, Google Chrome and Brave, each with v11 values, whose password only the keyring has;
// the Secret Service on the bus takes every call and answers none (support/browser/
// silent-keyring-session.sh).
class WindowBrowserCookieSilentKeyring : public WindowBrowserCookie {
protected:
    void SetUp() override
    {
        if (!qEnvironmentVariableIsSet("TAVO_TEST_SILENT_KEYRING"))
            GTEST_SKIP() << "needs a Secret Service that never answers: run under support/browser/silent-keyring-session.sh";
        browserstores::ChromiumStoreOptions v11;
        v11.prefix = "v11";
        v11.password = "only0in0the0keyring";
        addChromium("Default", "Person 1", sampleLogin(), v11);
        const std::string config = browsers.home.path() + "/.config";
        browserstores::addChromiumProfile(config + "/google-chrome", "Default", "Person 1", sampleLogin(), v11);
        browserstores::addChromiumProfile(config + "/BraveSoftware/Brave-Browser", "Default", "Person 1", sampleLogin(),
                                          v11);
    }

    EnvironmentOverride bus_{"DBUS_SESSION_BUS_ADDRESS", testSessionBus};
};

const QString keyringSilent = QStringLiteral("系统密钥环没有回应");

// The read waits for the keyring once, within its one deadline (5 s), not once per browser; and
// meanwhile the window paints and answers, its cookie controls disabled under the busy pointer.
TEST_F(WindowBrowserCookieSilentKeyring, TheWholeReadEndsWithinTheDeadlineAndTheWindowAnswersMeanwhile)
{
    QLineEdit& field = *window->lineEdit;
    field.setText(QStringLiteral("typed0text"));
    PaintCounter paints(*window);
    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = 0;
    qint64 longestGap = 0;
    QTimer ticks;
    QObject::connect(&ticks, &QTimer::timeout, window.get(), [&] {
        longestGap = std::max(longestGap, clock.elapsed() - lastTick);
        lastTick = clock.elapsed();
        window->update();
    });
    ticks.start(20);

    chooseBrowserEntry(field);
    EXPECT_FALSE(field.isEnabled());
    EXPECT_FALSE(window->pushButton_3->isEnabled());
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
    // A menu opened on the field now (the disabled field takes no click: sent to it straight).
    QContextMenuEvent request(QContextMenuEvent::Keyboard, QPoint(1, 1), field.mapToGlobal(QPoint(1, 1)));
    QCoreApplication::sendEvent(&field, &request);
    ASSERT_EQ(shownMenus().size(), 1u);
    QAction* entry = entryOf(*shownMenus().front(), browserEntry);
    ASSERT_NE(entry, nullptr);
    EXPECT_FALSE(entry->isEnabled());
    shownMenus().front()->close();
    const int paintsBefore = paints.count;
    lastTick = clock.elapsed();
    longestGap = 0;

    const bool ended = awaitBrowserRead(field);
    const qint64 took = clock.elapsed();
    ticks.stop();

    ASSERT_TRUE(ended) << "the read has not ended";
    EXPECT_LT(took, 8000) << "the deadline of the whole read is 5 s";
    EXPECT_LT(longestGap, 1000) << "the window did not answer for that long";
    EXPECT_GT(paints.count, paintsBefore + 10) << "the window did not paint during the read";
    const QString silentEach = noLoginNotice({{QStringLiteral("Chromium"), keyringSilent},
                                              {QStringLiteral("Google Chrome"), keyringSilent},
                                              {QStringLiteral("Brave"), keyringSilent}});
    EXPECT_EQ(boxes->notices(), QStringList{silentEach});
    EXPECT_TRUE(field.isEnabled());
    EXPECT_TRUE(window->pushButton_3->isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(field.text(), QStringLiteral("typed0text"));
    openContextMenu(field, MenuWay::RightClick);
    ASSERT_EQ(shownMenus().size(), 1u);
    EXPECT_TRUE(entryOf(*shownMenus().front(), browserEntry)->isEnabled());
    shownMenus().front()->close();
}

// Windows' Chromium family seals its cookies to the browser itself: the notice says so and points
// to Firefox and the manual way.
TEST_F(WindowBrowserCookie, OnWindowsTheChromiumFamilyIsSealed)
{
    if (!runningOnWindows())
        GTEST_SKIP() << "the Chromium family is sealed on Windows only";
    addChromium("Default", "Person 1", sampleLogin());
    readLeavingNoTrace();
    ASSERT_EQ(boxes->notices().size(), 1);
    EXPECT_TRUE(boxes->notices().front().contains(QStringLiteral("Chromium：cookie 被浏览器加密封存，无法读取")))
        << boxes->notices().front().toStdString();
    EXPECT_TRUE(boxes->notices().front().contains(sealedExplained));
    EXPECT_TRUE(boxes->notices().front().endsWith(manualWay));
}

}  // namespace
