#pragma once

// A shown window talking to a running stand-in, with the moves a user makes: typing a cookie and
// pressing "确认", clicking and double-clicking a group, pressing buttons and ticking rows.
// Every box the window opens is recorded in `boxes` instead of shown.
#include "App.h"
#include "TestService.h"
#include "window_ScriptedDialogs.h"

#include <QCheckBox>
#include <QPushButton>
#include <QStringList>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace windowtest {

inline const std::string tagsPath = "/x/relation/tags";
inline const std::string pagePath = "/x/relation/tag";
inline const std::string modifyPath = "/x/relation/modify";

// Groups of the sample: ids and names.
inline constexpr std::int64_t defaultId = 0;
inline constexpr std::int64_t gamesId = 101;        // 120 accounts: pages of 50, 50 and 20
inline constexpr std::int64_t studyId = 102;        // exactly 100
inline constexpr std::int64_t emptyId = 103;
inline constexpr std::int64_t musicId = 9007199254740993;  // 2^53 + 1; five accounts
inline const std::string defaultGroup = "默认分组";
inline const std::string games = "游戏区";
inline const std::string study = "学习区";
inline const std::string emptyGroup = "空分组";
inline const std::string music = "Music & Art";
inline constexpr std::int64_t upFansId = 104;       // names with markers; its first account's id is -5
inline const std::string upFans = "[UP] fans";

// What the service answers to a request without a valid login: no list in it.
inline const std::string notLoggedInReply = R"({"code":-101,"message":"账号未登录","ttl":1})";

inline const QString loadFailed = QStringLiteral("获取数据失败，请检查cookie是否正确");
inline const QString noGroup = QStringLiteral("请先选择分组");

// The group list reply of the service with `records` (a JSON array) as its data.
inline std::string groupReply(const std::string& records)
{
    return R"(__jp2({"code":0,"message":"0","ttl":1,"data":)" + records + "})";
}

inline std::string pageQuery(std::int64_t tagid, int page)
{
    return "tagid=" + std::to_string(tagid) + "&pn=" + std::to_string(page) + "&ps=50";
}

class LoggedInWindow : public ::testing::Test {
protected:
    // `adjust` changes the window's settings before it is built (a shorter time-out, say).
    explicit LoggedInWindow(const std::function<void(ServiceSettings&)>& adjust = {})
        : tavo(std::make_unique<testsupport::TestService>()),
          window(std::make_unique<Main>(adjusted(tavo->settings(), adjust), makeDialogs()))
    {
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    // Types the cookie and presses "确认".
    void press(const std::string& cookie)
    {
        window->lineEdit->setText(QString::fromStdString(cookie));
        QTest::mouseClick(window->pushButton_3, Qt::LeftButton);
    }

    // Presses "确认", which must list the groups without a box; then forgets what was sent.
    void logIn(const std::string& cookie)
    {
        press(cookie);
        ASSERT_TRUE(boxes->boxes.empty()) << boxes->boxes.front().text.toStdString();
        ASSERT_GT(window->treeWidget->topLevelItemCount(), 0);
        tavo->service.clearRequests();
    }

    void logIn() { logIn(tavo->cookie()); }

    // Opens the group and pages forward to `page`; every step must succeed without a box.
    void openAtPage(const std::string& name, int page)
    {
        open(name);
        for (int p = 1; p < page; ++p)
            click(window->pushButton_6);
        ASSERT_TRUE(boxes->boxes.empty()) << boxes->boxes.front().text.toStdString();
        ASSERT_EQ(window->session().page, page);
    }

    // The service holds its reply to the second unfollow until the test lets it go
    // (tavo->service.release()).
    void holdTheSecondUnfollow()
    {
        Fault held;
        held.skip = 1;
        held.times = 1;
        held.held = true;
        tavo->service.setFault(modifyPath, held);
    }

    // Forgets the requests and boxes so far.
    void forget()
    {
        tavo->service.clearRequests();
        boxes->boxes.clear();
    }

    // The `nth` top-level tree item (0: the first) showing `name`.
    QTreeWidgetItem* groupItem(const std::string& name, int nth = 0) const
    {
        const QList<QTreeWidgetItem*> items =
            window->treeWidget->findItems(QString::fromStdString(name), Qt::MatchExactly);
        EXPECT_GT(items.size(), nth) << name;
        return items.value(nth);
    }

    void clickItem(QTreeWidgetItem* item)
    {
        QTest::mouseClick(window->treeWidget->viewport(), Qt::LeftButton, {}, itemCentre(item));
    }

    // As a mouse delivers it: a click, then the second press as a double-click, then its release.
    void doubleClickItem(QTreeWidgetItem* item)
    {
        const QPoint centre = itemCentre(item);
        QTest::mouseClick(window->treeWidget->viewport(), Qt::LeftButton, {}, centre);
        QTest::mouseDClick(window->treeWidget->viewport(), Qt::LeftButton, {}, centre);
        QTest::mouseRelease(window->treeWidget->viewport(), Qt::LeftButton, {}, centre);
    }

    static void click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

    // Clicks the group's tree item, then "获取 =>".
    void open(const std::string& name)
    {
        clickItem(groupItem(name));
        click(window->pushButton_2);
    }

    QCheckBox* box(int row) const { return qobject_cast<QCheckBox*>(window->tableWidget->cellWidget(row, 0)); }

    // Scrolls the row into view and clicks its check box, which must then change.
    void tick(const std::vector<int>& rows)
    {
        for (const int row : rows) {
            window->tableWidget->scrollTo(window->tableWidget->model()->index(row, 0));
            QCheckBox* rowBox = box(row);
            ASSERT_NE(rowBox, nullptr) << row;
            const bool before = rowBox->isChecked();
            QTest::mouseClick(rowBox, Qt::LeftButton);
            ASSERT_NE(rowBox->isChecked(), before) << row;
        }
    }

    std::vector<int> tickedRows() const
    {
        std::vector<int> rows;
        for (int row = 0; row < window->tableWidget->rowCount(); ++row) {
            const QCheckBox* rowBox = box(row);
            EXPECT_NE(rowBox, nullptr) << row;
            if (rowBox && rowBox->checkState() == Qt::Checked)
                rows.push_back(row);
        }
        return rows;
    }

    std::vector<int> allRows() const
    {
        std::vector<int> rows(static_cast<std::size_t>(window->tableWidget->rowCount()));
        for (std::size_t i = 0; i < rows.size(); ++i)
            rows[i] = static_cast<int>(i);
        return rows;
    }

    QStringList column(int index) const
    {
        QStringList texts;
        for (int row = 0; row < window->tableWidget->rowCount(); ++row) {
            const QTableWidgetItem* item = window->tableWidget->item(row, index);
            texts << (item ? item->text() : QStringLiteral("<no item>"));
        }
        return texts;
    }

    QStringList shownNames() const { return column(1); }
    QStringList shownIds() const { return column(2); }

    std::vector<RecordedRequest> requestsTo(const std::string& path) const
    {
        std::vector<RecordedRequest> found;
        for (const RecordedRequest& request : tavo->service.requests())
            if (request.path == path)
                found.push_back(request);
        return found;
    }

    // The ids the stand-in lists now on that page of the group.
    QStringList pageIds(std::int64_t tagid, int page) const
    {
        const SampleData data = tavo->service.data();
        const auto group = std::find_if(data.groups.begin(), data.groups.end(),
                                        [tagid](const SampleGroup& g) { return g.tagid == tagid; });
        EXPECT_NE(group, data.groups.end()) << tagid;
        QStringList ids;
        if (group == data.groups.end())
            return ids;
        const auto first = static_cast<std::size_t>(page - 1) * ServiceClient::pageSize;
        for (std::size_t i = first; i < group->members.size() && i < first + ServiceClient::pageSize; ++i)
            ids << QString::number(group->members[i]);
        return ids;
    }

    QString nameOf(const QString& id) const
    {
        const SampleData data = tavo->service.data();
        for (const SampleAccount& account : data.accounts)
            if (QString::number(account.mid) == id)
                return QString::fromStdString(account.uname);
        return QStringLiteral("<unknown account>");
    }

    std::unique_ptr<testsupport::TestService> tavo;
    ScriptedDialogs* boxes = nullptr;
    std::unique_ptr<Main> window;

private:
    static ServiceSettings adjusted(ServiceSettings settings, const std::function<void(ServiceSettings&)>& adjust)
    {
        if (adjust)
            adjust(settings);
        return settings;
    }

    std::unique_ptr<Dialogs> makeDialogs()
    {
        auto dialogs = std::make_unique<ScriptedDialogs>();
        boxes = dialogs.get();
        return dialogs;
    }

    QPoint itemCentre(QTreeWidgetItem* item) const
    {
        EXPECT_NE(item, nullptr);
        return window->treeWidget->visualItemRect(item).center();
    }
};

}  // namespace windowtest
