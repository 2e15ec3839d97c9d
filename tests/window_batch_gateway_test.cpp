// The batch on the path real requests take: HTTP/2, and the gateways in front of a large service.
// Each status a reply may carry is told for what it is (the service said no, it did not take the
// request on, or nobody can tell what became of it), straight and through an HTTP/2 front; each
// of HTTP/2's own signals leaves a true outcome; and a batch longer than the front's cap of
// requests per connection goes on, on new connections, to its end.
#include "H2FaultServer.h"
#include "support/window_ListenerWindow.h"
#include "support/window_QtPrinters.h"

#include <QTableWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <ostream>
#include <set>
#include <string>
#include <tuple>

namespace {

using namespace std::chrono_literals;
using namespace listenertest;
using Fault = FaultListener::Fault;
using Move = ProgressMove::Kind;
using Signal = H2FaultServer::Signal;

constexpr int accounts = 5;
constexpr int faultAt = 2;
constexpr std::chrono::milliseconds timeout{1500};

enum class Outcome { Whole, Refused, Busy, Unknown };

// The notice of a batch of five that ended at the third account, as `outcome` says.
QString endingNotice(Outcome outcome, const QString& reason)
{
    const QString account = accountLine(faultAt);
    const QString because = QStringLiteral("原因：") + reason;
    switch (outcome) {
    case Outcome::Whole:
        return done;
    case Outcome::Refused:
        return QStringList{failed, QStringLiteral("已取关 2 个，未发送 2 个。"), QStringLiteral("取关失败：") + account, because}
            .join('\n');
    case Outcome::Busy:
        return QStringList{busy, QStringLiteral("已取关 2 个，未发送 2 个。"), QStringLiteral("未受理：") + account, because}
            .join('\n');
    case Outcome::Unknown:
        return QStringList{interrupted, QStringLiteral("已取关 2 个，结果未知 1 个，未发送 2 个。"),
                           QStringLiteral("结果未知：") + account, because}
            .join('\n');
    }
    return {};
}

// What a batch of five ending at the third account shows: the notice, the record and the rows.
void expectEnding(const ListenerWindow& tool, Outcome outcome, const QString& reason)
{
    EXPECT_EQ(tool.boxes->notices(), QStringList{endingNotice(outcome, reason)});
    ASSERT_GE(tool.boxes->boxes.size(), 2u);
    if (outcome == Outcome::Whole) {
        EXPECT_EQ(tool.boxes->boxes[1].details, recordOf(accounts));
        EXPECT_EQ(tool.window->tableWidget->rowCount(), 0) << "the group was not reloaded";
        return;
    }
    const int unknownRow = outcome == Outcome::Unknown ? faultAt : -1;
    EXPECT_EQ(tool.boxes->boxes[1].details, recordOf(faultAt, unknownRow));
    tool.expectRows(accounts, faultAt, unknownRow);
}

// ---- Statuses -------------------------------------------------------------------------------

struct StatusCase {
    const char* name;
    int status;
    std::string retryAfter;
    Outcome outcome;
    QString reason;
};

void PrintTo(const StatusCase& c, std::ostream* out)
{
    *out << c.name;
}

// An HTTP date two and a half hours from now: a wait of "3 小时", rounded up.
std::string inTwoAndAHalfHours()
{
    const std::time_t at = std::time(nullptr) + 9000;
    char text[64];
    std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", std::gmtime(&at));
    return text;
}

class WindowBatchStatuses : public ::testing::TestWithParam<std::tuple<StatusCase, Route>> {
};

TEST_P(WindowBatchStatuses, TellWhetherTheServiceRefusedDeferredOrMayHaveActed)
{
    const auto& [c, route] = GetParam();
    SKIP_UNLESS_ROUTE_RUNS(route);
    RoutedWindow tool(accounts, FaultListener::Plan::answering(c.status, faultAt, c.retryAfter), route, timeout);
    tool.tickAll();

    tool.unfollow();

    EXPECT_EQ(tool.listener.sent(), mids(0, faultAt + 1)) << "nothing after the third, nothing twice";
    expectEveryRequestOverHttp2(tool);
    expectEnding(tool, c.outcome, c.reason);
    tool.expectAppliedAsMarked(tool.listener.applied());
}

INSTANTIATE_TEST_SUITE_P(
    AtTheThirdOfFive, WindowBatchStatuses,
    ::testing::Combine(
        ::testing::Values(
            // the service itself says no: not applied, and the cookie may well be the cause
            StatusCase{"BadRequest400", 400, {}, Outcome::Refused, QStringLiteral("服务回复了错误状态 400")},
            StatusCase{"Unauthorized401", 401, {}, Outcome::Refused, QStringLiteral("服务回复了错误状态 401")},
            StatusCase{"Forbidden403", 403, {}, Outcome::Refused, QStringLiteral("服务回复了错误状态 403")},
            StatusCase{"PreconditionFailed412", 412, {}, Outcome::Refused, QStringLiteral("服务回复了错误状态 412")},
            // not taken on for now: not applied, and no fault of the cookie
            StatusCase{"TooManyRequests429", 429, {}, Outcome::Busy, QStringLiteral("请求过于频繁，服务暂不受理（429）")},
            StatusCase{"TooManyRequests429RetryAfterSeconds", 429, "120", Outcome::Busy,
                       QStringLiteral("请求过于频繁，服务暂不受理（429），请在 2 分钟后再试")},
            StatusCase{"Unavailable503", 503, {}, Outcome::Busy, QStringLiteral("服务暂时无法处理请求（503）")},
            StatusCase{"Unavailable503RetryAfterDate", 503, inTwoAndAHalfHours(), Outcome::Busy,
                       QStringLiteral("服务暂时无法处理请求（503），请在 3 小时后再试")},
            // the service, or the one behind the gateway, may have carried it out
            StatusCase{"ServerError500", 500, {}, Outcome::Unknown, QStringLiteral("服务处理请求时出错（500）")},
            StatusCase{"BadGateway502", 502, {}, Outcome::Unknown, QStringLiteral("网关没有收到服务的有效回复（502）")},
            StatusCase{"GatewayTimeout504", 504, {}, Outcome::Unknown, QStringLiteral("网关没有收到服务的回复（504）")},
            StatusCase{"OriginError520", 520, {}, Outcome::Unknown, QStringLiteral("网关没有收到服务的有效回复（520）")},
            StatusCase{"OriginTimeout524", 524, {}, Outcome::Unknown, QStringLiteral("网关没有收到服务的回复（524）")}),
        ::testing::Values(Route::Direct, Route::Front)),
    [](const ::testing::TestParamInfo<std::tuple<StatusCase, Route>>& info) {
        return std::string(std::get<0>(info.param).name)
               + (std::get<1>(info.param) == Route::Front ? "_ThroughTheFront" : "");
    });

// ---- HTTP/2's own signals -------------------------------------------------------------------

struct SignalCase {
    const char* name;
    Signal signal;
    Outcome outcome;
    QString reason;
};

void PrintTo(const SignalCase& c, std::ostream* out)
{
    *out << c.name;
}

class WindowBatchHttp2Signals : public ::testing::TestWithParam<SignalCase> {
};

// The GOAWAY went out with the third unfollow's reply, and the batch crossed it: the unfollows
// before it came on the GOAWAY's connection, those after it on one new connection.
void expectTheBatchCrossedTheGoaway(const H2FaultServer& server)
{
    const std::vector<H2FaultServer::Unfollow> unfollows = server.unfollows();
    ASSERT_EQ(unfollows.size(), static_cast<std::size_t>(accounts));
    const int goawayConnection = unfollows[faultAt].connection;
    EXPECT_EQ(server.goawayConnections(), std::vector<int>{goawayConnection}) << "one GOAWAY, after the third";
    for (int i = 0; i < accounts; ++i) {
        SCOPED_TRACE(i);
        if (i <= faultAt) {
            EXPECT_EQ(unfollows[i].connection, goawayConnection);
        } else {
            EXPECT_GT(unfollows[i].connection, goawayConnection) << "sent on the connection the GOAWAY ended";
            EXPECT_EQ(unfollows[i].connection, unfollows[faultAt + 1].connection);
        }
    }
}

TEST_P(WindowBatchHttp2Signals, LeaveATrueOutcomeAndSendNothingTwice)
{
    if (!H2FaultServer::supported())
        GTEST_SKIP() << "no HTTP/2 fault server on this system";
    const SignalCase& c = GetParam();
    H2FaultServer server(testsupport::trustedCertificates(), accounts, c.signal, faultAt);
    ListenerWindow tool(server.baseUrl(), timeout);
    ASSERT_EQ(tool.window->tableWidget->rowCount(), accounts);
    tool.tickAll();

    tool.unfollow();

    const bool whole = c.outcome == Outcome::Whole;
    EXPECT_EQ(server.sent(), mids(0, whole ? accounts : faultAt + 1)) << "nothing after the third, nothing twice";
    expectEnding(tool, c.outcome, c.reason);
    if (!whole)  // else the reload listed none: the service applied all five
        tool.expectAppliedAsMarked(server.applied());
    if (c.signal == Signal::GoawayGraceful)
        expectTheBatchCrossedTheGoaway(server);
}

INSTANTIATE_TEST_SUITE_P(
    AtTheThirdOfFive, WindowBatchHttp2Signals,
    ::testing::Values(
        // Provably not processed (RFC 9113, 8.7), yet libcurl ends them as it ends a dead kept
        // connection (REFUSED_STREAM: a retry it cannot make without sending the body again) or
        // as any other framing trouble (a GOAWAY below the request): unknown, never a refusal.
        SignalCase{"RefusedStream", Signal::RefusedStream, Outcome::Unknown,
                   QStringLiteral("连接中断，没有收到回复")},
        SignalCase{"GoawayBelowTheRequest", Signal::GoawayBelow, Outcome::Unknown,
                   QStringLiteral("HTTP/2 连接出错，没有收到回复")},
        SignalCase{"ResetAfterTheRequest", Signal::ResetAfter, Outcome::Unknown,
                   QStringLiteral("HTTP/2 流被中止，没有收到回复")},
        SignalCase{"DroppedMidStream", Signal::DropMidStream, Outcome::Unknown,
                   QStringLiteral("连接中断，回复不完整")},
        SignalCase{"GoawayNamingTheRequestWithoutAReply", Signal::GoawayNoReply, Outcome::Unknown,
                   QStringLiteral("连接中断，没有收到回复")},
        SignalCase{"Stalls", Signal::Stall, Outcome::Unknown, QStringLiteral("请求超时，服务没有及时回复")},
        SignalCase{"GracefulGoawayBetweenTwo", Signal::GoawayGraceful, Outcome::Whole, {}}),
    [](const ::testing::TestParamInfo<SignalCase>& info) { return std::string(info.param.name); });

// A stream that stalls is given up a second after "停止", as a hanging HTTP/1.1 request is, not
// after the time-out.
TEST(WindowBatchHttp2Stop, AStalledStreamIsGivenUpAfterTheGraceNotTheTimeOut)
{
    if (!H2FaultServer::supported())
        GTEST_SKIP() << "no HTTP/2 fault server on this system";
    H2FaultServer server(testsupport::trustedCertificates(), accounts, Signal::Stall, 1);
    ListenerWindow tool(server.baseUrl(), 20s);
    tool.tickAll();
    tool.boxes->move = ProgressMove{Move::PressStop, 1};

    tool.unfollow();

    ASSERT_EQ(tool.boxes->progresses.size(), 1u);
    const ShownProgress& progress = tool.boxes->progresses.front();
    EXPECT_LT(progress.closedAt - progress.movedAt, 3s) << "a second's grace, and slack for a loaded machine";
    EXPECT_GT(progress.closedAt - progress.movedAt, 900ms) << "the stream in flight has a second to be answered";
    EXPECT_EQ(server.sent(), mids(0, 2));
    const QStringList lines{stopped, QStringLiteral("已取关 1 个，结果未知 1 个，未发送 3 个。"),
                            QStringLiteral("结果未知：") + accountLine(1), QStringLiteral("原因：已停止，未等到服务的回复")};
    EXPECT_EQ(tool.boxes->notices(), QStringList{lines.join('\n')});
}

// ---- The front's cap of requests per connection ---------------------------------------------

// nginx says GOAWAY as the capped connection's last request arrives, and answers it: the batch
// goes on, on new connections, over HTTP/2 all the way.
TEST(WindowBatchThroughTheFront, OutlastsTheFrontsRequestsPerConnection)
{
    if (!NginxFront::supported())
        GTEST_SKIP() << "no HTTP/2 front on this system";
    constexpr int longBatch = 8;
    NginxFront::Options capped;
    capped.requestsPerConnection = 3;
    RoutedWindow tool(longBatch, {}, Route::Front, timeout, capped);
    tool.tickAll();

    tool.unfollow();

    EXPECT_EQ(tool.listener.sent(), mids(0, longBatch));
    EXPECT_EQ(tool.listener.applied(), mids(0, longBatch));
    EXPECT_EQ(tool.boxes->notices(), QStringList{done});
    expectEveryRequestOverHttp2(tool);
    std::set<long> unfollowConnections;
    for (const NginxFront::Request& request : tool.front->requests()) {
        if (request.path == "/x/relation/modify")
            unfollowConnections.insert(request.connection);
    }
    EXPECT_GE(unfollowConnections.size(), 3u) << "eight unfollows at three requests a connection";
}

}  // namespace
