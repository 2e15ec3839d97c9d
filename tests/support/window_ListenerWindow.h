#pragma once

// A window logged in on a small misbehaving service (the fault listener, or the HTTP/2 fault
// server) with its one group open, reached straight or through an HTTP/2 front as large services
// are; and the lines the batch's notice and record are made of.
#include "FaultListener.h"
#include "NginxFront.h"
#include "TestService.h"
#include "window_ScriptedDialogs.h"

#include "App.h"

#include <QCheckBox>
#include <QStringList>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace listenertest {

inline const std::string cookie =
    "DedeUserID=42; tavo_session=fault0listener0session; tavo_jct=fault0listener0token";
inline const QString done = QStringLiteral("一键取消关注成功！");
inline const QString failed = QStringLiteral("取消关注失败，请检查cookie是否正确");
inline const QString stopped = QStringLiteral("已停止批量取关");
inline const QString interrupted = QStringLiteral("取消关注中断：没有收到完整的回复");
inline const QString busy = QStringLiteral("取消关注中断：服务暂时不受理请求");
inline const QString loadFailed = QStringLiteral("获取数据失败，请检查cookie是否正确");

inline QString accountLine(int account)
{
    return QStringLiteral("%1（UID %2）")
        .arg(QString::fromStdString(FaultListener::name(account)), QString::fromStdString(FaultListener::mid(account)));
}

inline std::vector<std::string> mids(int from, int to)
{
    std::vector<std::string> ids;
    for (int account = from; account < to; ++account)
        ids.push_back(FaultListener::mid(account));
    return ids;
}

// The record of a batch: the accounts unfollowed, then apart the one of unknown outcome, if any.
inline QString recordOf(int doneCount, int unknownAccount = -1)
{
    QStringList lines;
    for (int account = 0; account < doneCount; ++account)
        lines << accountLine(account);
    QString record = lines.join('\n');
    if (unknownAccount >= 0)
        record += (record.isEmpty() ? QString() : QStringLiteral("\n\n")) + QStringLiteral("结果未知：")
                  + accountLine(unknownAccount);
    return record;
}

// How the tool reaches the service: straight, or through nginx speaking HTTP/2 to it.
enum class Route { Direct, Front };

inline void PrintTo(Route route, std::ostream* out)
{
    *out << (route == Route::Direct ? "Direct" : "ThroughTheFront");
}

// Skips the test where the route cannot be built (no nginx beside the Windows tests).
#define SKIP_UNLESS_ROUTE_RUNS(route)                                                    \
    if ((route) == ::listenertest::Route::Front && !NginxFront::supported())             \
    GTEST_SKIP() << "no HTTP/2 front on this system"

// A fault listener, and nginx in front of it when the route asks for one.
class RoutedListener {
public:
    RoutedListener(int accounts, FaultListener::Plan plan, Route route, NginxFront::Options options = {})
        : listener(testsupport::trustedCertificates(), accounts, plan)
    {
        if (route == Route::Front)
            front = std::make_unique<NginxFront>(testsupport::trustedCertificates(),
                                                 testsupport::certificateFile("ca.pem"), listener.baseUrl(), options);
    }

    std::string baseUrl() const { return front ? front->baseUrl() : listener.baseUrl(); }

    FaultListener listener;
    std::unique_ptr<NginxFront> front;
};

// Through the front, every request went over HTTP/2; straight to the listener, nothing to check.
inline void expectEveryRequestOverHttp2(const RoutedListener& routed)
{
    if (!routed.front)
        return;
    const std::vector<NginxFront::Request> requests = routed.front->requests();
    EXPECT_FALSE(requests.empty()) << "the front logged no request";
    for (const NginxFront::Request& request : requests)
        EXPECT_EQ(request.protocol, "HTTP/2.0") << request.method << " " << request.path;
}

// A window logged in on the service at `baseUrl`, its one group open.
class ListenerWindow {
public:
    ListenerWindow(const std::string& baseUrl, std::chrono::milliseconds timeout)
    {
        auto dialogs = std::make_unique<ScriptedDialogs>();
        boxes = dialogs.get();
        window = std::make_unique<Main>(testsupport::settingsFor(baseUrl, timeout), std::move(dialogs));
        window->show();
        window->lineEdit->setText(QString::fromStdString(cookie));
        QTest::mouseClick(window->pushButton_3, Qt::LeftButton);
        window->treeWidget->setCurrentItem(window->treeWidget->topLevelItem(0));
        QTest::mouseClick(window->pushButton_2, Qt::LeftButton);
    }

    QCheckBox* box(int row) const { return qobject_cast<QCheckBox*>(window->tableWidget->cellWidget(row, 0)); }

    void tick(const std::vector<int>& rows)
    {
        for (const int row : rows)
            box(row)->setChecked(true);
    }

    void tickAll() { QTest::mouseClick(window->pushButton_4, Qt::LeftButton); }

    // Presses "一键取关" and answers the question with yes.
    void unfollow()
    {
        boxes->boxes.clear();
        boxes->answers.push_back(QMessageBox::Yes);
        QTest::mouseClick(window->pushButton, Qt::LeftButton);
    }

    bool struckThrough(int row) const { return window->tableWidget->item(row, 1)->font().strikeOut(); }
    bool italic(int row) const { return window->tableWidget->item(row, 1)->font().italic(); }

    // The rows after a batch that ended early: the first `doneRows` unfollowed (struck through,
    // unticked, locked), the one at `unknownRow` in italics, every other still ticked.
    void expectRows(int rows, int doneRows, int unknownRow = -1) const
    {
        ASSERT_EQ(window->tableWidget->rowCount(), rows);
        for (int row = 0; row < rows; ++row) {
            SCOPED_TRACE(row);
            EXPECT_EQ(struckThrough(row), row < doneRows);
            EXPECT_EQ(box(row)->isEnabled(), row >= doneRows);
            EXPECT_EQ(box(row)->isChecked(), row >= doneRows);
            EXPECT_EQ(italic(row), row == unknownRow);
        }
    }

    // Ties what the service applied to the rows as the window marks them: every row struck through
    // was applied, and anything else applied is the row in italics, the one of unknown outcome.
    void expectAppliedAsMarked(const std::vector<std::string>& applied) const
    {
        std::set<std::string> struck;
        std::set<std::string> inItalics;
        for (int row = 0; row < window->tableWidget->rowCount(); ++row) {
            if (struckThrough(row))
                struck.insert(FaultListener::mid(row));
            if (italic(row))
                inItalics.insert(FaultListener::mid(row));
        }
        const std::set<std::string> appliedSet(applied.begin(), applied.end());
        std::set<std::string> struckAndApplied;
        std::set_intersection(struck.begin(), struck.end(), appliedSet.begin(), appliedSet.end(),
                              std::inserter(struckAndApplied, struckAndApplied.end()));
        EXPECT_EQ(struckAndApplied, struck) << "a row marked unfollowed that the service never applied";
        std::set<std::string> appliedUnstruck;
        std::set_difference(appliedSet.begin(), appliedSet.end(), struck.begin(), struck.end(),
                            std::inserter(appliedUnstruck, appliedUnstruck.end()));
        if (!appliedUnstruck.empty()) {
            EXPECT_EQ(appliedUnstruck, inItalics) << "applied, yet neither marked unfollowed nor unknown";
        }
    }

    ScriptedDialogs* boxes = nullptr;
    std::unique_ptr<Main> window;
};

// A window on a fault listener reached by `route`.
struct RoutedWindow : RoutedListener, ListenerWindow {
    RoutedWindow(int accounts, FaultListener::Plan plan, Route route, std::chrono::milliseconds timeout,
                 NginxFront::Options options = {})
        : RoutedListener(accounts, plan, route, options), ListenerWindow(RoutedListener::baseUrl(), timeout)
    {
    }
};

}  // namespace listenertest
