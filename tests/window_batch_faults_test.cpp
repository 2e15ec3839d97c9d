// A batch on a kept connection that breaks: against a listener that controls every byte of the
// connection, what the tool reports must match what the service did. No unfollow goes out twice,
// an account whose reply never came back whole is of unknown outcome, a stray reply is never read
// as the next answer, and a stop or a quit does not wait out a hanging request. The faults and
// the randomized batches run twice: straight to the listener over HTTP/1.1, and through an
// HTTP/2 front (nginx), which meets the listener's faults itself and answers for them.
#include "support/TestPlatform.h"
#include "support/window_ListenerWindow.h"
#include "support/window_QtPrinters.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace listenertest;
using Fault = FaultListener::Fault;
using Move = ProgressMove::Kind;

// ---- Each fault at the third of five unfollows --------------------------------------------------

enum class Outcome { Whole, Unknown, Refused };

struct BrokenBatch {
    const char* name;
    Fault fault;
    bool failReload;
    Outcome outcome;
    QString reason;       // for an unknown or refused third account
    QString frontReason;  // the same through the front, where the front puts it otherwise
};

void PrintTo(const BrokenBatch& c, std::ostream* out)
{
    *out << c.name;
}

class WindowBatchFaults : public ::testing::TestWithParam<std::tuple<BrokenBatch, Route>> {
};

constexpr int accounts = 5;
constexpr int faultAt = 2;
constexpr std::chrono::milliseconds faultTimeout{1500};
// Through the front, the front's own wait for the origin (a second) ends a hang: the tool waits
// far longer, so that the front's answer never races the tool's time-out.
constexpr std::chrono::milliseconds behindTheFrontTimeout{10000};

std::chrono::milliseconds timeoutFor(Route route)
{
    return route == Route::Front ? behindTheFrontTimeout : faultTimeout;
}

TEST_P(WindowBatchFaults, ReportsWhatTheServiceDidAndSendsNothingTwice)
{
    const auto& [c, route] = GetParam();
    SKIP_UNLESS_ROUTE_RUNS(route);
    RoutedWindow tool(accounts, {c.fault, faultAt, c.failReload}, route, timeoutFor(route));
    ASSERT_EQ(tool.window->tableWidget->rowCount(), accounts);
    tool.tickAll();

    tool.unfollow();

    // What reached the service: each account once, none after the one that ended the batch.
    const bool whole = c.outcome == Outcome::Whole;
    EXPECT_EQ(tool.listener.sent(), mids(0, whole ? accounts : faultAt + 1));
    expectEveryRequestOverHttp2(tool);

    // What the tool says, and what its record lists.
    const QString reason = QStringLiteral("原因：") + (route == Route::Front && !c.frontReason.isEmpty() ? c.frontReason : c.reason);
    QStringList notices;
    if (whole) {
        notices << done;
        if (c.failReload)
            notices << loadFailed;
    } else if (c.outcome == Outcome::Unknown) {
        notices << QStringList{interrupted, QStringLiteral("已取关 2 个，结果未知 1 个，未发送 2 个。"),
                               QStringLiteral("结果未知：") + accountLine(faultAt), reason}
                       .join('\n');
    } else {
        notices << QStringList{failed, QStringLiteral("已取关 2 个，未发送 2 个。"),
                               QStringLiteral("取关失败：") + accountLine(faultAt), reason}
                       .join('\n');
    }
    EXPECT_EQ(tool.boxes->notices(), notices);
    ASSERT_GE(tool.boxes->boxes.size(), 2u);
    EXPECT_EQ(tool.boxes->boxes[1].details,
              recordOf(whole ? accounts : faultAt, c.outcome == Outcome::Unknown ? faultAt : -1));

    // The rows: done ones struck through and locked, the unknown one in italics and still ticked;
    // what the service applied is what they show. After a whole batch the reload lists none.
    if (whole && !c.failReload) {
        EXPECT_EQ(tool.window->tableWidget->rowCount(), 0);
        return;
    }
    tool.expectRows(accounts, whole ? accounts : faultAt, c.outcome == Outcome::Unknown ? faultAt : -1);
    tool.expectAppliedAsMarked(tool.listener.applied());
}

INSTANTIATE_TEST_SUITE_P(
    AtTheThirdOfFive, WindowBatchFaults,
    ::testing::Combine(
        ::testing::Values(
            BrokenBatch{"NoFault", Fault::None, false, Outcome::Whole, {}, {}},
            // behind the front, the origin's dropped connection is the front's 502
            BrokenBatch{"ClosedBeforeTheReply", Fault::CloseBeforeReply, false, Outcome::Unknown,
                        QStringLiteral("连接中断，没有收到回复"), QStringLiteral("网关没有收到服务的有效回复（502）")},
            BrokenBatch{"ResetBeforeTheReply", Fault::ResetBeforeReply, false, Outcome::Unknown,
                        QStringLiteral("连接中断，没有收到回复"), QStringLiteral("网关没有收到服务的有效回复（502）")},
            // the front resets the stream after the origin's status: libcurl 7.88 drops a status that
            // arrives together with the reset, as its Schannel layer hands over every TLS record read
            // at once (OpenSSL hands over one at a time)
            BrokenBatch{"ClosedMidReply", Fault::CloseMidReply, false, Outcome::Unknown,
                        QStringLiteral("连接中断，回复不完整"),
                        runningOnWindows() ? QStringLiteral("HTTP/2 流被中止，没有收到回复")
                                           : QStringLiteral("HTTP/2 流被中止，回复不完整")},
            // the stray reply says "not following": read as the next answer it would fail the fourth
            BrokenBatch{"StrayReplyAfterTheAnswer", Fault::StrayAfterReply, false, Outcome::Whole, {}, {}},
            // the front gives up on the origin first, after its own read time-out
            BrokenBatch{"Hangs", Fault::Hang, false, Outcome::Unknown, QStringLiteral("请求超时，服务没有及时回复"),
                        QStringLiteral("网关没有收到服务的回复（504）")},
            BrokenBatch{"DripsSlowlyButWhole", Fault::Drip, false, Outcome::Whole, {}, {}},
            BrokenBatch{"GarbledReply", Fault::Garble, false, Outcome::Unknown, QStringLiteral("服务的回复无法识别"), {}},
            BrokenBatch{"NoStatusLine", Fault::NoStatusLine, false, Outcome::Unknown,
                        QStringLiteral("服务的回复无法识别（没有有效的状态行）"), {}},
            BrokenBatch{"Refused", Fault::Refuse, false, Outcome::Refused, QStringLiteral("并未关注"), {}},
            BrokenBatch{"WholeThenTheReloadFails", Fault::None, true, Outcome::Whole, {}, {}}),
        ::testing::Values(Route::Direct, Route::Front)),
    [](const ::testing::TestParamInfo<std::tuple<BrokenBatch, Route>>& info) {
        return std::string(std::get<0>(info.param).name)
               + (std::get<1>(info.param) == Route::Front ? "_ThroughTheFront" : "");
    });

// A second press after an unknown outcome sends that account again, and no done one.
TEST(WindowBatchRetry, SendsTheUnknownAccountAgainAndNoDoneOne)
{
    RoutedWindow tool(accounts, {Fault::CloseBeforeReply, faultAt, false}, Route::Direct, faultTimeout);
    tool.tickAll();
    tool.unfollow();
    tool.tickAll();
    tool.unfollow();
    std::vector<std::string> expected = mids(0, faultAt + 1);
    for (const std::string& mid : mids(faultAt, accounts))
        expected.push_back(mid);
    EXPECT_EQ(tool.listener.sent(), expected);
    EXPECT_EQ(tool.boxes->notices(), QStringList{done});
}

// ---- Stop and quit under a hanging request -------------------------------------------------------

constexpr std::chrono::milliseconds patientTimeout{20000};
// The stop waits a second for the reply; the rest is slack for a loaded machine (the sanitizers,
// another test beside). Far below the time-out it would otherwise wait out.
constexpr auto promptBound = 3s;

struct HangingEnd {
    const char* name;
    Move move;
};

void PrintTo(const HangingEnd& c, std::ostream* out)
{
    *out << c.name;
}

class WindowHangingRequest : public ::testing::TestWithParam<HangingEnd> {
};

TEST_P(WindowHangingRequest, StopsAfterTheGraceNotTheTimeOutAndCallsTheAccountUnknown)
{
    const HangingEnd& c = GetParam();
    RoutedWindow tool(accounts, {Fault::Hang, 1, false}, Route::Direct, patientTimeout);
    tool.tickAll();
    tool.boxes->move = ProgressMove{c.move, 1};
    // The longest the event loop goes without running its timers, from the press to the end of all
    // the work it causes: the batch's thread, the notice, a reload, and for a quit the event round
    // after the dialog's loop. The gap still open at the end counts too.
    QElapsedTimer sinceTick;
    qint64 longestStall = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestStall = std::max(longestStall, sinceTick.restart());
    });
    sinceTick.start();
    ticker.start(5);

    tool.unfollow();
    const auto returned = std::chrono::steady_clock::now();
    if (c.move == Move::QuitProgram) {
        QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
    }
    longestStall = std::max(longestStall, sinceTick.elapsed());
    ticker.stop();

    ASSERT_EQ(tool.boxes->progresses.size(), 1u);
    const ShownProgress& progress = tool.boxes->progresses.front();
    const auto took = returned - progress.movedAt;
    EXPECT_LT(took, promptBound);
    EXPECT_GT(took, 900ms) << "the request in flight has a second to be answered";
    if (c.move != Move::QuitProgram) {
        EXPECT_LT(progress.closedAt - progress.movedAt, promptBound) << "the dialog stays up";
    }
    EXPECT_LT(longestStall, 500) << "the window froze while the batch stopped";
    EXPECT_EQ(tool.listener.sent(), mids(0, 2));
    if (c.move == Move::QuitProgram) {
        EXPECT_EQ(tool.boxes->notices(), QStringList{});
        return;
    }
    const QStringList lines{stopped, QStringLiteral("已取关 1 个，结果未知 1 个，未发送 3 个。"),
                            QStringLiteral("结果未知：") + accountLine(1), QStringLiteral("原因：已停止，未等到服务的回复")};
    EXPECT_EQ(tool.boxes->notices(), QStringList{lines.join('\n')});
    EXPECT_TRUE(tool.italic(1));
    EXPECT_TRUE(tool.box(1)->isChecked());
}

INSTANTIATE_TEST_SUITE_P(Moves, WindowHangingRequest,
                         ::testing::Values(HangingEnd{"StopButton", Move::PressStop},
                                           HangingEnd{"Escape", Move::PressEscape},
                                           HangingEnd{"ClosingTheDialog", Move::CloseDialog},
                                           HangingEnd{"ProgramQuits", Move::QuitProgram}),
                         [](const ::testing::TestParamInfo<HangingEnd>& info) { return std::string(info.param.name); });

// ---- Randomized batches ------------------------------------------------------------------------

// Reads "已取关 k 个" off a notice.
int doneCountIn(const QString& notice)
{
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("已取关 (\\d+) 个")).match(notice);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// Random ticks, a random fault at a random unfollow, sometimes a stop, sometimes a failing
// reload. Whatever happens: no account is sent twice, and the done rows, the notice's count, the
// record and what the service applied agree; only the account the notice names as unknown or
// refused may be applied without being counted.
class WindowBatchRandomized : public ::testing::TestWithParam<Route> {
};

TEST_P(WindowBatchRandomized, OutcomeAlwaysMatchesWhatTheServiceDid)
{
    const Route route = GetParam();
    SKIP_UNLESS_ROUTE_RUNS(route);
    constexpr int batches = 50;
    constexpr Fault faults[] = {Fault::None,          Fault::CloseBeforeReply, Fault::ResetBeforeReply,
                                Fault::CloseMidReply, Fault::StrayAfterReply,  Fault::Hang,
                                Fault::Drip,          Fault::Garble,           Fault::Refuse,
                                Fault::NoStatusLine};
    std::mt19937 random(20261216);
    const auto below = [&random](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    for (int run = 0; run < batches; ++run) {
        const int count = 1 + below(7);
        std::vector<int> ticked;
        for (int row = 0; row < count; ++row)
            if (below(3) != 0)
                ticked.push_back(row);
        if (ticked.empty())
            ticked.push_back(below(count));
        const Fault fault = faults[below(std::size(faults))];
        const int faultAt = below(static_cast<int>(ticked.size()));
        const bool failReload = below(4) == 0;
        const bool stops = below(3) == 0;
        SCOPED_TRACE(::testing::Message() << "run " << run << ": " << count << " accounts, " << ticked.size()
                                          << " ticked, fault " << static_cast<int>(fault) << " at " << faultAt
                                          << (stops ? ", stopped" : "") << (failReload ? ", reload fails" : ""));

        RoutedWindow tool(count, {fault, faultAt, failReload}, route, 800ms);
        ASSERT_EQ(tool.window->tableWidget->rowCount(), count);
        tool.tick(ticked);
        if (stops)
            tool.boxes->move = ProgressMove{Move::PressStop, below(static_cast<int>(ticked.size()))};
        tool.unfollow();

        const std::vector<std::string> sent = tool.listener.sent();
        EXPECT_EQ(std::set<std::string>(sent.begin(), sent.end()).size(), sent.size()) << "an account sent twice";
        const QStringList notices = tool.boxes->notices();
        ASSERT_FALSE(notices.isEmpty());
        const std::vector<std::string> applied = tool.listener.applied();
        const bool whole = notices.front() == done;
        const int counted = whole ? static_cast<int>(ticked.size()) : doneCountIn(notices.front());
        ASSERT_GE(counted, 0) << notices.front().toStdString();
        // The accounts counted are the first ticked ones, each applied.
        const std::set<std::string> appliedSet(applied.begin(), applied.end());
        for (int i = 0; i < counted; ++i)
            EXPECT_TRUE(appliedSet.count(FaultListener::mid(ticked[static_cast<std::size_t>(i)]))) << i;
        // Anything else applied is the one account the notice names.
        for (const std::string& mid : applied) {
            const auto at = std::find_if(ticked.begin(), ticked.end(),
                                         [&mid](int row) { return FaultListener::mid(row) == mid; });
            ASSERT_NE(at, ticked.end());
            const int index = static_cast<int>(at - ticked.begin());
            if (index >= counted) {
                EXPECT_EQ(index, counted);
                EXPECT_TRUE(notices.front().contains(accountLine(*at))) << notices.front().toStdString();
            }
        }
        // The record lists exactly the counted accounts.
        const QString details = tool.boxes->boxes.at(1).details;
        QStringList record;
        for (int i = 0; i < counted; ++i)
            record << accountLine(ticked[static_cast<std::size_t>(i)]);
        EXPECT_TRUE(details == record.join('\n') || details.startsWith(record.join('\n') + QStringLiteral("\n\n结果未知："))
                    || (counted == 0 && details.startsWith(QStringLiteral("结果未知："))))
            << details.toStdString() << "\nexpected: " << record.join('\n').toStdString();
        // The rows, unless a whole batch reloaded the page: the counted ones done, no other.
        if (whole && !failReload)
            continue;
        int doneRows = 0;
        for (int row = 0; row < count; ++row) {
            const bool isDone = tool.struckThrough(row);
            doneRows += isDone ? 1 : 0;
            EXPECT_EQ(tool.box(row)->isEnabled(), !isDone) << row;
            if (isDone) {
                EXPECT_TRUE(appliedSet.count(FaultListener::mid(row))) << row;
            }
            if (tool.italic(row)) {
                EXPECT_TRUE(tool.box(row)->isChecked()) << row;
            }
        }
        EXPECT_EQ(doneRows, counted);
    }
}

INSTANTIATE_TEST_SUITE_P(Routes, WindowBatchRandomized, ::testing::Values(Route::Direct, Route::Front),
                         [](const ::testing::TestParamInfo<Route>& info) {
                             return std::string(info.param == Route::Front ? "ThroughTheFront" : "Direct");
                         });

}  // namespace
