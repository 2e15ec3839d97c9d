#pragma once

// The user's browsers as a window test gives them: fresh folders in which the test writes browser
// profiles (support/browser/BrowserStores.h), to which BrowserPlaces::ofThisUser() points while they live;
// and the moves a user makes on the cookie field's context menu.
#include "BrowserStores.h"
#include "TestPlatform.h"

#include <QAction>
#include <QApplication>
#include <QByteArray>
#include <QLineEdit>
#include <QList>
#include <QMenu>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QUrl>
#include <QWidget>
#include <QWindow>

#include <qpa/qwindowsysteminterface.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace windowtest {

// Sets an environment variable for as long as it lives, then puts back what was there.
class EnvironmentOverride {
public:
    EnvironmentOverride(const char* name, const std::string& value)
        : name_(name), before_(qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt)
    {
        qputenv(name_, QByteArray::fromStdString(value));
    }

    ~EnvironmentOverride()
    {
        if (before_)
            qputenv(name_, *before_);
        else
            qunsetenv(name_);
    }

    EnvironmentOverride(const EnvironmentOverride&) = delete;
    EnvironmentOverride& operator=(const EnvironmentOverride&) = delete;

private:
    const char* name_;
    std::optional<QByteArray> before_;
};

// A home of the user's own (Linux), or %APPDATA% and %LOCALAPPDATA% (Windows), with no browser in
// it yet, and an empty folder as $XDG_RUNTIME_DIR and the temp folder, where a program would put
// scratch files: a read must leave it empty. The session bus is one that is not there, so no keyring of the machine is asked.
class BrowserHome {
public:
    BrowserHome()
        : home_("HOME", home.path()),
          bus_("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + home.path() + "/no-session-bus"),
          runtime_("XDG_RUNTIME_DIR", scratch.path()),
          appData_("APPDATA", home.path() + "/AppData/Roaming"),
          localAppData_("LOCALAPPDATA", home.path() + "/AppData/Local"),
          temp_("TEMP", scratch.path()),
          tmp_("TMP", scratch.path())
    {
    }

    std::string firefoxRoot() const
    {
        return runningOnWindows() ? browserstores::firefoxRootInAppData(home.path() + "/AppData/Roaming")
                                  : browserstores::firefoxRoot(home.path());
    }

    std::string chromiumRoot() const
    {
        return runningOnWindows() ? browserstores::chromiumRootInLocalAppData(home.path() + "/AppData/Local")
                                  : browserstores::chromiumRoot(home.path());
    }

    // Every file of the browsers, with its bytes.
    std::map<std::string, std::string> browserFiles() const { return browserstores::filesUnder(home.path()); }

    // Everything in the runtime and temp folder, folders included.
    std::vector<std::string> scratchEntries() const
    {
        std::vector<std::string> entries;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(std::filesystem::u8path(scratch.path())))
            entries.push_back(entry.path().u8string());
        return entries;
    }

    browserstores::TestFolder home;
    browserstores::TestFolder scratch;

private:
    EnvironmentOverride home_;
    EnvironmentOverride bus_;
    EnvironmentOverride runtime_;
    EnvironmentOverride appData_;
    EnvironmentOverride localAppData_;
    EnvironmentOverride temp_;
    EnvironmentOverride tmp_;
};

// The cookies a browser holds for `host` when it would send exactly `line` ("a=1; b=2") there:
// host-only, path "/", created in the line's order.
inline std::vector<browserstores::TestCookie> cookiesSending(const std::string& line, const std::string& host)
{
    std::vector<browserstores::TestCookie> cookies;
    for (const QString& pair : QString::fromStdString(line).split(QStringLiteral("; "))) {
        const int equals = pair.indexOf(QLatin1Char('='));
        cookies.push_back({host, pair.left(equals).toStdString(), pair.mid(equals + 1).toStdString()});
    }
    return cookies;
}

// The host part of a service address: where the window sends its requests.
inline std::string hostOf(const std::string& baseUrl)
{
    return QUrl(QString::fromStdString(baseUrl)).host().toStdString();
}

// How a user opens a context menu.
enum class MenuWay { RightClick, MenuKey, ShiftF10 };

inline const char* nameOf(MenuWay way)
{
    switch (way) {
    case MenuWay::RightClick:
        return "RightClick";
    case MenuWay::MenuKey:
        return "MenuKey";
    case MenuWay::ShiftF10:
        return "ShiftF10";
    }
    return "?";
}

inline void PrintTo(MenuWay way, std::ostream* out)
{
    *out << nameOf(way);
}

// The context menus on show.
inline std::vector<QMenu*> shownMenus()
{
    std::vector<QMenu*> menus;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* menu = qobject_cast<QMenu*>(widget); menu && menu->isVisible())
            menus.push_back(menu);
    return menus;
}

// Opens the field's context menu as a user does, through the window system, on the field's
// active window. The menu key as Qt's X11 platform delivers it in Qt 5.15 and 6.4: a keyboard
// context-menu event for the window, then the key itself.
inline void openContextMenu(QLineEdit& field, MenuWay way)
{
    QWidget* window = field.window();
    QWindow* handle = window->windowHandle();
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    field.setFocus(Qt::OtherFocusReason);
    switch (way) {
    case MenuWay::RightClick:
        QTest::mouseClick(handle, Qt::RightButton, Qt::NoModifier, field.mapTo(window, field.rect().center()));
        break;
    case MenuWay::MenuKey:
        QWindowSystemInterface::handleContextMenuEvent(handle, false, QPoint(), QPoint(), Qt::NoModifier);
        QWindowSystemInterface::flushWindowSystemEvents();
        QTest::keyClick(handle, Qt::Key_Menu);
        break;
    case MenuWay::ShiftF10:
        QTest::keyClick(handle, Qt::Key_F10, Qt::ShiftModifier);
        break;
    }
    QCoreApplication::processEvents();
}

// The entry of the menu showing `text`; none when there is no such entry.
inline QAction* entryOf(const QMenu& menu, const QString& text)
{
    for (QAction* action : menu.actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

// Clicks the entry as a user does, and lets what it starts run to its end.
inline void clickEntry(QMenu& menu, QAction& entry)
{
    QTest::mouseClick(&menu, Qt::LeftButton, Qt::NoModifier, menu.actionGeometry(&entry).center());
    QCoreApplication::processEvents();
}

inline const QString browserEntry = QStringLiteral("从浏览器读取 cookie");

// Opens the cookie field's context menu and clicks "从浏览器读取 cookie" in it: the read starts.
inline void chooseBrowserEntry(QLineEdit& field, MenuWay way = MenuWay::RightClick)
{
    openContextMenu(field, way);
    const std::vector<QMenu*> menus = shownMenus();
    ASSERT_EQ(menus.size(), 1u) << nameOf(way);
    QAction* entry = entryOf(*menus.front(), browserEntry);
    ASSERT_NE(entry, nullptr) << nameOf(way);
    clickEntry(*menus.front(), *entry);
}

// Far beyond the read's own deadline: a read that takes this long has hung.
inline constexpr std::chrono::milliseconds readHangs{30000};

// Lets the event loop run until the read under way has ended: the field is enabled again.
inline bool awaitBrowserRead(const QLineEdit& field, std::chrono::milliseconds bound = readHangs)
{
    return QTest::qWaitFor([&field] { return field.isEnabled(); }, static_cast<int>(bound.count()));
}

// Reads from the browsers through the field's menu, and lets the read run to its end.
inline void readFromBrowser(QLineEdit& field, MenuWay way = MenuWay::RightClick)
{
    chooseBrowserEntry(field, way);
    EXPECT_TRUE(awaitBrowserRead(field)) << "the read has not ended";
}

}  // namespace windowtest
