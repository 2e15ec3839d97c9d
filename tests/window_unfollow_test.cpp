// Unfollowing the ticked rows against the stand-in service: what is sent, what the service holds
// afterwards, the boxes on the way, and what each way of ending leaves behind.
#include "support/window_LoggedInWindow.h"
#include "support/window_QtPrinters.h"

#include <QCoreApplication>
#include <QTimer>
#include <QUrlQuery>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace windowtest;

const QString question = QStringLiteral("是否确认取消关注？");
const QString done = QStringLiteral("一键取消关注成功！");
const QString failed = QStringLiteral("取消关注失败，请检查cookie是否正确");
const QString nothingTicked = QStringLiteral("请选择要取消关注的UP");
const QString otherAccountPage = QStringLiteral("当前列表属于另一个账号，请重新打开分组后再取关");
const QString interrupted = QStringLiteral("取消关注中断：没有收到完整的回复");

// Logged in as the sample user, without the token that an unfollow repeats.
std::string cookieWithoutToken(const SampleData& data)
{
    return "DedeUserID=" + data.userId + "; tavo_session=" + data.sessionToken;
}

// The sample user's session and token without the user id.
std::string cookieWithoutUserId(const SampleData& data)
{
    return "tavo_session=" + data.sessionToken + "; tavo_jct=" + data.csrfToken;
}

const std::string staleToken = "stale0token0from0an0old0login";

// The sample user's session with a token the service no longer accepts.
std::string staleCookie(const SampleData& data)
{
    return cookieWithoutToken(data) + "; tavo_jct=" + staleToken;
}

std::map<std::int64_t, std::vector<std::int64_t>> membersByGroup(const SampleData& data)
{
    std::map<std::int64_t, std::vector<std::int64_t>> members;
    for (const SampleGroup& group : data.groups)
        members[group.tagid] = group.members;
    return members;
}

// Every group as `before` had it, less the accounts `gone`.
std::map<std::int64_t, std::vector<std::int64_t>> without(std::map<std::int64_t, std::vector<std::int64_t>> before,
                                                          const QStringList& gone)
{
    for (auto& [tagid, members] : before)
        members.erase(std::remove_if(members.begin(), members.end(),
                                     [&gone](std::int64_t mid) { return gone.contains(QString::number(mid)); }),
                      members.end());
    return before;
}

bool listed(const SampleData& data, std::int64_t tagid, const QString& id)
{
    for (const SampleGroup& group : data.groups)
        if (group.tagid == tagid)
            return std::find(group.members.begin(), group.members.end(), id.toLongLong()) != group.members.end();
    return false;
}

QStringList at(const QStringList& texts, const std::vector<int>& rows)
{
    QStringList picked;
    for (const int row : rows)
        picked << texts.at(row);
    return picked;
}

Fault once(Fault fault)
{
    fault.times = 1;
    return fault;
}

Fault dropped()
{
    Fault fault;
    fault.dropMidBody = true;
    return fault;
}

Fault status(int code)
{
    Fault fault;
    fault.status = code;
    return fault;
}

Fault body(const std::string& text)
{
    Fault fault;
    fault.body = text;
    return fault;
}

class WindowUnfollow : public LoggedInWindow {
protected:
    using LoggedInWindow::LoggedInWindow;

    // The "fid" of every unfollow request, in the order sent; each also names the account in
    // "entity_id" and repeats the token `csrf`.
    QStringList sentIds(const std::string& csrf) const
    {
        QStringList ids;
        for (const RecordedRequest& request : requestsTo(modifyPath)) {
            const QUrlQuery form(QString::fromStdString(request.body));
            const QString fid = form.queryItemValue(QStringLiteral("fid"), QUrl::FullyDecoded);
            const nlohmann::json extend = nlohmann::json::parse(
                form.queryItemValue(QStringLiteral("extend_content"), QUrl::FullyDecoded).toStdString());
            EXPECT_EQ(extend.value("entity_id", std::string()), fid.toStdString());
            EXPECT_EQ(form.queryItemValue(QStringLiteral("csrf"), QUrl::FullyDecoded).toStdString(), csrf);
            ids << fid;
        }
        return ids;
    }

    void expectQuestionThen(const QStringList& notices) const
    {
        ASSERT_FALSE(boxes->boxes.empty());
        const ShownBox& asked = boxes->boxes.front();
        EXPECT_EQ(asked.kind, ShownBox::Kind::Question);
        EXPECT_EQ(asked.parent, window.get());
        EXPECT_EQ(asked.title, QStringLiteral("提示"));
        EXPECT_EQ(asked.text, question);
        EXPECT_EQ(asked.buttons, QMessageBox::Yes | QMessageBox::No);
        EXPECT_EQ(asked.defaultButton, QMessageBox::No);
        EXPECT_EQ(boxes->boxes.size(), 1u + static_cast<std::size_t>(notices.size()));
        EXPECT_EQ(boxes->notices(), notices);
    }
};

// ---- Yes: the ticked accounts are gone ---------------------------------------------------------

struct Unfollowing {
    const char* name;
    std::string group;
    int page;
    std::vector<int> ticks;  // in the order clicked; empty: "全选"
    std::optional<std::string> selectAfterwards;  // another group clicked, not opened
    std::int64_t reloaded;   // the group shown afterwards, at page 1
};

void PrintTo(const Unfollowing& c, std::ostream* out)
{
    *out << c.name;
}

class WindowUnfollowYes : public WindowUnfollow, public ::testing::WithParamInterface<Unfollowing> {
};

// The text in the cookie field is changed without "确认": the requests carry the stored cookie.
TEST_P(WindowUnfollowYes, SendsOneRequestPerTickedRowTopFirstAndReloadsPageOne)
{
    const Unfollowing& c = GetParam();
    logIn();
    openAtPage(c.group, c.page);
    if (c.ticks.empty())
        click(window->pushButton_4);
    else
        tick(c.ticks);
    std::vector<int> rows = c.ticks.empty() ? allRows() : c.ticks;
    std::sort(rows.begin(), rows.end());
    ASSERT_EQ(tickedRows(), rows);
    const QStringList chosen = at(shownIds(), rows);
    if (c.selectAfterwards)
        clickItem(groupItem(*c.selectAfterwards));
    window->lineEdit->setText(QStringLiteral("DedeUserID=42; tavo_session=typed0not0confirmed; tavo_jct=typed"));
    const SampleData before = tavo->service.data();
    forget();
    boxes->answers.push_back(QMessageBox::Yes);

    click(window->pushButton);

    expectQuestionThen({done});
    EXPECT_EQ(sentIds(before.csrfToken), chosen);
    const std::vector<RecordedRequest> sent = tavo->service.requests();
    ASSERT_EQ(sent.size(), static_cast<std::size_t>(chosen.size()) + 1);
    for (std::size_t i = 0; i + 1 < sent.size(); ++i) {
        EXPECT_EQ(sent[i].method, "POST") << i;
        EXPECT_EQ(sent[i].header("Cookie"), tavo->cookie()) << i;
    }
    EXPECT_EQ(sent.back().path, pagePath);
    EXPECT_EQ(sent.back().query, pageQuery(c.reloaded, 1));

    EXPECT_EQ(membersByGroup(tavo->service.data()), without(membersByGroup(before), chosen));
    EXPECT_EQ(shownIds(), pageIds(c.reloaded, 1));
    for (const QString& id : chosen)
        EXPECT_FALSE(shownIds().contains(id)) << id.toStdString();
    EXPECT_TRUE(tickedRows().empty());
    EXPECT_EQ(window->session().tagid, c.reloaded);
    EXPECT_EQ(window->session().page, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Groups, WindowUnfollowYes,
    // name, group, page, rows ticked, group selected afterwards, group reloaded
    ::testing::Values(
        // row 7 holds 2^53 + 1
        Unfollowing{"RowsOfPageOne", games, 1, {49, 0, 7, 3}, std::nullopt, gamesId},
        // row 1 holds 2^53 + 3
        Unfollowing{"RowsOfPageTwoReloadPageOne", games, 2, {48, 1}, std::nullopt, gamesId},
        // the group id is 2^53 + 1 and its last account 2^63 - 1
        Unfollowing{"WholeGroupLeavesItEmpty", music, 1, {}, std::nullopt, musicId},
        Unfollowing{"AnotherGroupSelectedIsTheOneReloaded", games, 1, {2, 4}, defaultGroup, defaultId},
        // row 0 holds the id -5, sent as its decimal text
        Unfollowing{"NegativeId", upFans, 1, {0}, std::nullopt, upFansId}),
    [](const ::testing::TestParamInfo<Unfollowing>& info) { return std::string(info.param.name); });

// ---- Endings that send nothing -----------------------------------------------------------------

struct NothingSent {
    const char* name;
    std::string group;
    std::vector<int> ticks;
    std::optional<std::string> confirmAgain;  // "确认" pressed with this cookie after ticking
    std::optional<QMessageBox::StandardButton> answer;  // none: no question may be asked
    QString notice;                                     // empty: none
};

void PrintTo(const NothingSent& c, std::ostream* out)
{
    *out << c.name;
}

class WindowUnfollowNothingSent : public WindowUnfollow, public ::testing::WithParamInterface<NothingSent> {
};

TEST_P(WindowUnfollowNothingSent, LeavesTheTableTheTicksAndTheServiceAsTheyWere)
{
    const NothingSent& c = GetParam();
    logIn();
    openAtPage(c.group, 1);
    tick(c.ticks);
    if (c.confirmAgain)
        press(*c.confirmAgain);
    const SampleData before = tavo->service.data();
    const QStringList shown = shownIds();
    const SessionState session = window->session();
    forget();
    if (c.answer)
        boxes->answers.push_back(*c.answer);

    click(window->pushButton);

    const QStringList notices = c.notice.isEmpty() ? QStringList() : QStringList{c.notice};
    if (c.answer) {
        expectQuestionThen(notices);
    } else {
        EXPECT_EQ(boxes->notices(), notices);
        EXPECT_EQ(boxes->boxes.size(), static_cast<std::size_t>(notices.size())) << "a question was asked";
    }
    for (const ShownBox& shownBox : boxes->boxes)
        EXPECT_EQ(shownBox.parent, window.get());
    EXPECT_TRUE(tavo->service.requests().empty());
    EXPECT_EQ(membersByGroup(tavo->service.data()), membersByGroup(before));
    EXPECT_EQ(shownIds(), shown);
    std::vector<int> rows = c.ticks;
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(tickedRows(), rows);
    EXPECT_EQ(window->session().tagid, session.tagid);
    EXPECT_EQ(window->session().page, session.page);
}

INSTANTIATE_TEST_SUITE_P(
    Endings, WindowUnfollowNothingSent,
    // name, group, rows ticked, cookie stored by a later "确认", answer to the question, notice
    ::testing::Values(
        NothingSent{"NoRowTicked", games, {}, std::nullopt, std::nullopt, nothingTicked},
        NothingSent{"NoRows", emptyGroup, {}, std::nullopt, std::nullopt, nothingTicked},
        NothingSent{"AnsweredNo", games, {1, 2}, std::nullopt, QMessageBox::No, {}},
        NothingSent{"QuestionDismissed", games, {1, 2}, std::nullopt, QMessageBox::NoButton, {}},
        NothingSent{"NoTokenWithNothingTicked", games, {}, cookieWithoutToken(SampleData::standard()),
                    std::nullopt, failed},
        NothingSent{"NoTokenWithRowsTicked", games, {0, 5}, cookieWithoutToken(SampleData::standard()),
                    std::nullopt, failed},
        // no user id: the page on show is of no account the cookie can tell
        NothingSent{"EmptyCookieStored", games, {0, 5}, std::string(), std::nullopt, otherAccountPage},
        NothingSent{"NoUserIdStored", games, {0, 5}, cookieWithoutUserId(SampleData::standard()), std::nullopt,
                    otherAccountPage}),
    [](const ::testing::TestParamInfo<NothingSent>& info) { return std::string(info.param.name); });

// ---- How a batch ends ---------------------------------------------------------------------------

const QString stopped = QStringLiteral("已停止批量取关");
const QString stopping = QStringLiteral("正在停止，最多再等当前请求 1 秒…");
constexpr std::chrono::milliseconds batchTimeout{2000};
constexpr std::chrono::milliseconds hung{4000};  // past batchTimeout

Fault onlyAt(int index, Fault fault)
{
    fault.skip = index;
    fault.times = 1;
    return fault;
}

Fault delayed(std::chrono::milliseconds delay)
{
    Fault fault;
    fault.delay = delay;
    return fault;
}

// Holds the reply until the move on the progress dialog is made, so that the move is made while
// the request is in flight, and the reply comes well within the second a stop waits for it.
Fault heldOpen()
{
    Fault fault;
    fault.held = true;
    return fault;
}

ProgressMove moveAt(ProgressMove::Kind kind, int index)
{
    return {kind, index};
}

// A refusal worded by the service.
Fault refusedSaying(const std::string& message)
{
    return body(R"({"code":-412,"message":")" + message + R"(","ttl":1})");
}

// A refusal's message as long as a hostile service likes, turned around by a bidi override.
std::string overlongMessage()
{
    std::string message = "\u202E";
    for (int i = 0; i < 5000; ++i)
        message += "拦";
    return message;
}

struct BatchEnding {
    const char* name;
    bool stale;                         // logged in with a token the service refuses
    std::optional<Fault> fault;         // on the unfollow path
    std::optional<ProgressMove> move;   // made on the progress dialog, or on the window behind it
    int sent;                           // unfollow requests that reached the service
    int done;                           // accounts unfollowed, the first `done` rows
    std::optional<QString> reason;      // a failure: the notice names the next account and this
    bool quits = false;                 // the program quits mid-batch: nothing is shown or reloaded
    bool unknown = false;               // the failure leaves the next account's outcome unknown
};

void PrintTo(const BatchEnding& c, std::ostream* out)
{
    *out << c.name;
}

using Move = ProgressMove::Kind;

class WindowBatch : public WindowUnfollow, public ::testing::WithParamInterface<BatchEnding> {
protected:
    WindowBatch() : WindowUnfollow([](ServiceSettings& settings) { settings.totalTimeout = batchTimeout; }) {}

    // The name cells, the ticks and the enabled boxes: done rows are struck through, unticked and
    // disabled; the row of unknown outcome is in italics, still ticked and enabled.
    void expectDoneRows(const QStringList& names, int done, int unknownRow = -1) const
    {
        EXPECT_EQ(shownNames(), names);
        for (int row = 0; row < names.size(); ++row) {
            SCOPED_TRACE(row);
            const bool isDone = row < done;
            const QTableWidgetItem* name = window->tableWidget->item(row, 1);
            EXPECT_EQ(name->font().strikeOut(), isDone);
            EXPECT_EQ(name->font().italic(), row == unknownRow);
            EXPECT_EQ(name->toolTip().startsWith(QStringLiteral("结果未知")), row == unknownRow);
            EXPECT_EQ(box(row)->isChecked(), !isDone);
            EXPECT_EQ(box(row)->isEnabled(), !isDone);
        }
    }
};

// All five accounts of a group are ticked. Whatever ends the batch, the accounts before the end
// are unfollowed and shown as done, those after it were never sent and keep their ticks, and one
// notice tells what happened, with the accounts unfollowed as its details.
TEST_P(WindowBatch, EndsWithAnHonestOutcome)
{
    const BatchEnding& c = GetParam();
    const std::string cookie = c.stale ? staleCookie(tavo->service.data()) : tavo->cookie();
    logIn(cookie);
    openAtPage(music, 1);
    const std::uint64_t pageConnection = tavo->service.requests().back().connection;
    click(window->pushButton_4);
    const QStringList ids = shownIds();
    const QStringList names = shownNames();
    ASSERT_EQ(ids.size(), 5);
    if (c.fault)
        tavo->service.setFault(modifyPath, *c.fault);
    boxes->move = c.move;
    if (boxes->move)
        boxes->move->then = [this] { tavo->service.release(); };
    forget();
    boxes->answers.push_back(QMessageBox::Yes);

    click(window->pushButton);

    if (c.quits) {
        // Back to a program that is not quitting, for the tests that follow.
        QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
    }

    // What the service received: the first `sent` accounts, then the reload if all were done.
    const bool allDone = c.done == ids.size() && !c.quits;
    EXPECT_EQ(sentIds(c.stale ? staleToken : tavo->service.data().csrfToken), ids.mid(0, c.sent));
    const std::vector<RecordedRequest> sent = tavo->service.requests();
    ASSERT_EQ(sent.size(), static_cast<std::size_t>(c.sent + (allDone ? 1 : 0)));
    if (allDone) {
        EXPECT_EQ(sent.back().query, pageQuery(musicId, 1));
    }
    const SampleData after = tavo->service.data();
    for (int i = 0; i < ids.size(); ++i) {
        if (i < c.done) {
            EXPECT_FALSE(listed(after, musicId, ids[i])) << "unfollowed: " << i;
        }
        if (i >= c.sent) {
            EXPECT_TRUE(listed(after, musicId, ids[i])) << "never sent: " << i;
        }
    }
    // One connection for the whole action, not the one of the action before.
    for (const RecordedRequest& request : sent) {
        EXPECT_EQ(request.connection, sent.front().connection);
        EXPECT_NE(request.connection, pageConnection);
    }

    // What the progress dialog showed.
    ASSERT_EQ(boxes->progresses.size(), 1u);
    const ShownProgress& progress = boxes->progresses.front();
    EXPECT_EQ(progress.parent, window.get());
    QStringList counts;
    QStringList accounts;
    for (int i = 0; i < c.sent; ++i) {
        counts << QStringLiteral("%1/5").arg(i);
        accounts << QStringLiteral("正在取消关注：") + names[i];
    }
    EXPECT_EQ(progress.counts, counts);
    EXPECT_EQ(progress.accounts, accounts);
    if (c.move && (c.move->kind == Move::PressStop || c.move->kind == Move::PressEscape
                   || c.move->kind == Move::CloseDialog)) {
        EXPECT_EQ(progress.afterMove, stopping);
        EXPECT_TRUE(progress.dialogShownAfterMove) << "the dialog waits for the request in flight";
    }
    if (c.move && c.move->kind == Move::CloseWindow) {
        EXPECT_TRUE(progress.windowShownAfterMove) << "the window closed while the batch ran";
        EXPECT_TRUE(window->isVisible());
    }

    if (c.quits) {
        expectQuestionThen({});
        EXPECT_EQ(shownNames(), names);
        EXPECT_EQ(tickedRows(), allRows());
        return;
    }

    // The one notice, and the accounts unfollowed as its details.
    QStringList lines;
    const QString account = QStringLiteral("%1（UID %2）").arg(names.value(c.done), ids.value(c.done));
    if (allDone)
        lines << done;
    else if (c.unknown)
        lines << interrupted
              << QStringLiteral("已取关 %1 个，结果未知 1 个，未发送 %2 个。").arg(c.done).arg(ids.size() - c.done - 1)
              << QStringLiteral("结果未知：") + account << QStringLiteral("原因：") + *c.reason;
    else if (c.reason)
        lines << failed << QStringLiteral("已取关 %1 个，未发送 %2 个。").arg(c.done).arg(ids.size() - c.done - 1)
              << QStringLiteral("取关失败：") + account << QStringLiteral("原因：") + *c.reason;
    else
        lines << stopped << QStringLiteral("已取关 %1 个，未发送 %2 个。").arg(c.done).arg(ids.size() - c.done);
    expectQuestionThen({lines.join('\n')});
    QStringList record;
    for (int i = 0; i < c.done; ++i)
        record << QStringLiteral("%1（UID %2）").arg(names[i], ids[i]);
    QString details = record.join('\n');
    if (c.unknown)
        details += QStringLiteral("\n\n结果未知：") + account;
    EXPECT_EQ(boxes->boxes.back().details, details);

    // The rows: the group reloaded after a whole batch, else the done rows marked and kept.
    if (allDone) {
        EXPECT_EQ(window->tableWidget->rowCount(), 0);
    } else {
        EXPECT_EQ(shownIds(), ids);
        expectDoneRows(names, c.done, c.unknown ? c.done : -1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Endings, WindowBatch,
    // name, stale token, fault on the unfollow path, move, requests sent, accounts done, reason
    ::testing::Values(
        BatchEnding{"AllDone", false, std::nullopt, std::nullopt, 5, 5, std::nullopt},
        BatchEnding{"StoppedByTheButtonAfterTwo", false, onlyAt(1, heldOpen()), moveAt(Move::PressStop, 1),
                    2, 2, std::nullopt},
        BatchEnding{"StoppedByEscapeAfterOne", false, onlyAt(0, heldOpen()), moveAt(Move::PressEscape, 0), 1,
                    1, std::nullopt},
        BatchEnding{"StoppedByClosingTheDialogAfterThree", false, onlyAt(2, heldOpen()),
                    moveAt(Move::CloseDialog, 2), 3, 3, std::nullopt},
        // nothing is left to stop: the batch is whole
        BatchEnding{"StoppedDuringTheLastRequest", false, onlyAt(4, heldOpen()), moveAt(Move::PressStop, 4),
                    5, 5, std::nullopt},
        BatchEnding{"RefusedAtThreeWithTheServicesMessage", false, onlyAt(2, refusedSaying("请求被拦截")),
                    std::nullopt, 3, 2, QStringLiteral("请求被拦截")},
        // the service's words are shown as a name is: without the override, and cut short
        BatchEnding{"RefusedWithAnOverlongMessage", false, onlyAt(2, refusedSaying(overlongMessage())),
                    std::nullopt, 3, 2, QString(199, QChar(0x62E6)) + QStringLiteral("…")},
        BatchEnding{"StaleTokenRefusedAtOne", true, std::nullopt, std::nullopt, 1, 0, QStringLiteral("csrf 校验失败")},
        // no whole reply: the service may have unfollowed the account, or not
        BatchEnding{"TimeOutAtFour", false, onlyAt(3, delayed(hung)), std::nullopt, 4, 3,
                    QStringLiteral("请求超时，服务没有及时回复"), false, true},
        BatchEnding{"ConnectionDropsAtThree", false, onlyAt(2, dropped()), std::nullopt, 3, 2,
                    QStringLiteral("连接中断，回复不完整"), false, true},
        BatchEnding{"ReplyIsNoJsonAtTwo", false, onlyAt(1, body("<html>502 Bad Gateway</html>")), std::nullopt, 2, 1,
                    QStringLiteral("服务的回复无法识别"), false, true},
        // a gateway's status: the service behind it may have carried the request out
        BatchEnding{"GatewayErrorAtThree", false, onlyAt(2, status(502)), std::nullopt, 3, 2,
                    QStringLiteral("网关没有收到服务的有效回复（502）"), false, true},
        // a window that a modal dialog blocks takes no close: the batch runs to its end
        BatchEnding{"WindowClosedMidBatch", false, onlyAt(1, heldOpen()), moveAt(Move::CloseWindow, 1), 5, 5,
                    std::nullopt},
        // the request in flight is answered; nothing is sent after it
        BatchEnding{"ProgramQuitsMidBatch", false, onlyAt(1, heldOpen()), moveAt(Move::QuitProgram, 1), 2, 2,
                    std::nullopt, true}),
    [](const ::testing::TestParamInfo<BatchEnding>& info) { return std::string(info.param.name); });

// After a stopped batch, "全选" leaves the done rows alone and a second press sends only the rows
// still ticked, on a fresh connection of its own that the reload shares.
TEST_F(WindowBatch, RetryAfterAStopSendsOnlyTheRowsStillTicked)
{
    logIn();
    openAtPage(music, 1);
    click(window->pushButton_4);
    const QStringList ids = shownIds();
    const QStringList names = shownNames();
    tavo->service.setFault(modifyPath, onlyAt(1, heldOpen()));
    boxes->move = moveAt(Move::PressStop, 1);
    boxes->move->then = [this] { tavo->service.release(); };
    forget();
    boxes->answers.push_back(QMessageBox::Yes);
    click(window->pushButton);
    ASSERT_EQ(sentIds(tavo->service.data().csrfToken), ids.mid(0, 2));
    const std::uint64_t firstConnection = tavo->service.requests().front().connection;

    click(window->pushButton_5);
    click(window->pushButton_4);
    expectDoneRows(names, 2);
    tavo->service.clearFaults();
    boxes->move.reset();
    forget();
    boxes->answers.push_back(QMessageBox::Yes);
    click(window->pushButton);

    EXPECT_EQ(sentIds(tavo->service.data().csrfToken), ids.mid(2));
    const std::vector<RecordedRequest> sent = tavo->service.requests();
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent.back().path, pagePath);
    for (const RecordedRequest& request : sent) {
        EXPECT_EQ(request.connection, sent.front().connection);
        EXPECT_NE(request.connection, firstConnection);
    }
    expectQuestionThen({done});
    QStringList record;
    for (int i = 2; i < ids.size(); ++i)
        record << QStringLiteral("%1（UID %2）").arg(names[i], ids[i]);
    EXPECT_EQ(boxes->boxes.back().details, record.join('\n'));
    EXPECT_EQ(window->tableWidget->rowCount(), 0);
}

// A row's marks say its last outcome only: an account of unknown outcome that a later press
// unfollows is plainly struck through, no longer in italics nor "结果未知" to anyone; a second
// unknown outcome says so once.
TEST_F(WindowBatch, ARowsMarksSayItsLastOutcomeOnly)
{
    logIn();
    openAtPage(music, 1);
    click(window->pushButton_4);
    const QStringList names = shownNames();
    const QString firstTip = window->tableWidget->item(0, 1)->toolTip();
    const QString secondTip = window->tableWidget->item(1, 1)->toolTip();
    ASSERT_FALSE(firstTip.isEmpty());
    const auto unfollowGettingAGatewayErrorAt = [this](int index) {
        tavo->service.setFault(modifyPath, onlyAt(index, status(502)));
        forget();
        boxes->answers.push_back(QMessageBox::Yes);
        click(window->pushButton);
        ASSERT_EQ(boxes->notices().size(), 1);
        EXPECT_TRUE(boxes->notices().front().startsWith(interrupted)) << boxes->notices().front().toStdString();
    };

    unfollowGettingAGatewayErrorAt(0);  // the first row: unknown
    unfollowGettingAGatewayErrorAt(1);  // the first row done, the second unknown

    expectDoneRows(names, 1, 1);
    const QTableWidgetItem* doneName = window->tableWidget->item(0, 1);
    EXPECT_EQ(doneName->toolTip(), firstTip);
    EXPECT_EQ(doneName->data(Qt::AccessibleDescriptionRole).toString(), QStringLiteral("已取关"));
    EXPECT_EQ(box(0)->accessibleDescription(), QStringLiteral("已取关"));

    unfollowGettingAGatewayErrorAt(0);  // the second row unknown again

    expectDoneRows(names, 1, 1);
    EXPECT_EQ(window->tableWidget->item(1, 1)->toolTip(), QStringLiteral("结果未知\n") + secondTip);
}

// ---- The reload after success ------------------------------------------------------------------

enum class Before { Nothing, SelectGroupWithoutTagid, ConfirmAgain };

struct Reload {
    const char* name;
    Before before;               // done after ticking, before "一键取关"
    std::optional<Fault> fault;  // on the page path, for the reload
    QString second;              // the notice after the success notice
    bool requested;              // the reload fetched page 1 of 游戏区
    std::int64_t tagid;          // what the session names afterwards
    int page;
};

void PrintTo(const Reload& c, std::ostream* out)
{
    *out << c.name;
}

class WindowUnfollowReload : public WindowUnfollow, public ::testing::WithParamInterface<Reload> {
};

// Page 2 of 游戏区 has two rows ticked. Every account was unfollowed; when the reload ends early
// the page on show stays with those two rows marked done, so that no press can send them again,
// whatever the reload wrote into the session.
TEST_P(WindowUnfollowReload, WhenTheReloadEndsEarlyThePageOnShowStays)
{
    const Reload& c = GetParam();
    Fault groups;
    groups.body = groupReply(R"([{"tagid":101,"name":"游戏区"},{"name":"没有编号"}])");
    tavo->service.setFault(tagsPath, groups);
    logIn();
    openAtPage(games, 2);
    tick({0, 10});
    const QStringList shown = shownIds();
    const QStringList chosen = at(shown, {0, 10});
    if (c.before == Before::SelectGroupWithoutTagid)
        clickItem(groupItem("没有编号"));
    if (c.before == Before::ConfirmAgain) {
        press(tavo->cookie());
        ASSERT_EQ(window->treeWidget->currentItem(), nullptr);
    }
    if (c.fault)
        tavo->service.setFault(pagePath, *c.fault);
    const SampleData before = tavo->service.data();
    forget();
    boxes->answers.push_back(QMessageBox::Yes);

    click(window->pushButton);

    expectQuestionThen({done, c.second});
    EXPECT_EQ(sentIds(before.csrfToken), chosen);
    const std::vector<RecordedRequest> pages = requestsTo(pagePath);
    if (c.requested) {
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_EQ(pages[0].query, pageQuery(gamesId, 1));
    } else {
        EXPECT_TRUE(pages.empty());
    }
    EXPECT_EQ(membersByGroup(tavo->service.data()), without(membersByGroup(before), chosen));
    EXPECT_EQ(shownIds(), shown);
    EXPECT_TRUE(tickedRows().empty());
    click(window->pushButton_4);
    for (const int row : {0, 10}) {
        EXPECT_TRUE(window->tableWidget->item(row, 1)->font().strikeOut()) << row;
        EXPECT_FALSE(box(row)->isEnabled()) << row;
        EXPECT_FALSE(box(row)->isChecked()) << row;
    }
    EXPECT_EQ(window->session().tagid, c.tagid);
    EXPECT_EQ(window->session().page, c.page);
}

INSTANTIATE_TEST_SUITE_P(
    Endings, WindowUnfollowReload,
    // name, done before pressing, fault on the reload, second notice, page fetched, tagid, page
    ::testing::Values(
        Reload{"ConnectionDrops", Before::Nothing, once(dropped()), loadFailed, true, gamesId, 1},
        Reload{"RefusedWithoutMarker", Before::Nothing, once(body(notLoggedInReply)),
               loadFailed, true, gamesId, 1},
        Reload{"RecordWithoutMid", Before::Nothing, once(body(R"({"code":0,"data":[{"uname":"x"}]})")), loadFailed, true,
               gamesId, 1},
        Reload{"GroupWithoutTagid", Before::SelectGroupWithoutTagid, std::nullopt, loadFailed, false, 0, 1},
        Reload{"NoCurrentItem", Before::ConfirmAgain, std::nullopt, noGroup, false, gamesId, 2}),
    [](const ::testing::TestParamInfo<Reload>& info) { return std::string(info.param.name); });

}  // namespace
