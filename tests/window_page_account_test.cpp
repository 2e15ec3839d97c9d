// A page of accounts belongs to the account whose cookie loaded it. A 确认 with another account's
// cookie leaves the page on show with its ticks, but 一键取关 then sends nothing for it: its ticked
// accounts were chosen from the first account's follows, and the cookie would drop them from the
// second's. A page loaded with the new cookie is the new account's, and a fresh login of the same
// account changes nothing.
#include "support/window_LoggedInWindow.h"
#include "support/window_QtPrinters.h"

#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace windowtest;

const QString otherAccountPage = QStringLiteral("当前列表属于另一个账号，请重新打开分组后再取关");
const QString done = QStringLiteral("一键取消关注成功！");
const QString tagsFailed = QStringLiteral("获取分组失败，请检查cookie是否正确");

// A second account that follows the same accounts in the same groups as the sample's user.
SampleData secondAccount()
{
    SampleData other = SampleData::standard();
    other.userId = "43";
    other.userName = "第二个账号";
    other.sessionToken = "fake0session0of0the0second0account";
    other.csrfToken = "fake0csrf0token0of0the0second0account";
    return other;
}

std::vector<std::vector<std::int64_t>> follows(const SampleData& data)
{
    std::vector<std::vector<std::int64_t>> members;
    for (const SampleGroup& group : data.groups)
        members.push_back(group.members);
    return members;
}

bool follows(const SampleData& data, std::int64_t tagid, const QString& id)
{
    for (const SampleGroup& group : data.groups)
        if (group.tagid == tagid)
            return std::find(group.members.begin(), group.members.end(), id.toLongLong()) != group.members.end();
    return false;
}

class WindowUnfollowPageAccount : public LoggedInWindow {
protected:
    WindowUnfollowPageAccount() { tavo->service.addUser(secondAccount()); }

    // Opens 游戏区's first page as the sample's user and ticks two rows.
    void tickAPageOfTheFirstAccount()
    {
        logIn();
        openAtPage(games, 1);
        tick(ticks);
    }

    // Presses 一键取关, a yes ready for its question.
    void unfollow()
    {
        forget();
        boxes->answers.push_back(QMessageBox::Yes);
        click(window->pushButton);
    }

    // The "fid" and the "csrf" of every unfollow request, in the order sent.
    std::vector<std::pair<QString, std::string>> unfollowsSent() const
    {
        std::vector<std::pair<QString, std::string>> sent;
        for (const RecordedRequest& request : requestsTo(modifyPath)) {
            const QUrlQuery form(QString::fromStdString(request.body));
            sent.emplace_back(form.queryItemValue(QStringLiteral("fid"), QUrl::FullyDecoded),
                              form.queryItemValue(QStringLiteral("csrf"), QUrl::FullyDecoded).toStdString());
        }
        return sent;
    }

    // Unfollows the ticked rows of the page on show as `user`, who must see them go. The reload
    // after the batch needs a group chosen in the tree, which a 确认 empties.
    void unfollowsAsUsual(const SampleData& user)
    {
        ASSERT_EQ(tickedRows(), ticks);
        const QStringList chosen{shownIds().at(ticks[0]), shownIds().at(ticks[1])};
        const bool reloads = window->treeWidget->currentItem() != nullptr;
        unfollow();
        const QStringList notices = reloads ? QStringList{done} : QStringList{done, noGroup};
        EXPECT_EQ(boxes->notices(), notices);
        const std::vector<std::pair<QString, std::string>> expected{{chosen[0], user.csrfToken},
                                                                    {chosen[1], user.csrfToken}};
        EXPECT_EQ(unfollowsSent(), expected);
        for (const QString& id : chosen)
            EXPECT_FALSE(follows(tavo->service.data(user.userId), gamesId, id)) << id.toStdString();
    }

    const std::vector<int> ticks{0, 7};
};

struct OtherLogin {
    const char* name;
    bool confirmSucceeds;  // the 确认 with the second account's cookie lists its groups
    bool pagesOn;          // the second account's page comes by 下一页, else by a 确认 and 获取
};

void PrintTo(const OtherLogin& c, std::ostream* out)
{
    *out << c.name;
}

class WindowUnfollowOtherAccount : public WindowUnfollowPageAccount,
                                   public ::testing::WithParamInterface<OtherLogin> {
};

TEST_P(WindowUnfollowOtherAccount, SendsNothingForTheFirstAccountsPageThenActsOnTheSecondsOwn)
{
    const OtherLogin& c = GetParam();
    const SampleData second = secondAccount();
    Fault failing;
    failing.times = 1;
    failing.status = 500;
    tickAPageOfTheFirstAccount();
    const QStringList shown = shownIds();
    forget();
    if (!c.confirmSucceeds)
        tavo->service.setFault(tagsPath, failing);
    press(second.cookie());
    EXPECT_EQ(boxes->notices(), c.confirmSucceeds ? QStringList() : QStringList{tagsFailed});
    const SampleData firstBefore = tavo->service.data();
    const SampleData secondBefore = tavo->service.data(second.userId);

    unfollow();

    EXPECT_EQ(boxes->notices(), QStringList{otherAccountPage});
    EXPECT_EQ(boxes->boxes.size(), 1u) << "a question was asked";
    EXPECT_TRUE(tavo->service.requests().empty());
    EXPECT_EQ(follows(tavo->service.data()), follows(firstBefore));
    EXPECT_EQ(follows(tavo->service.data(second.userId)), follows(secondBefore));
    EXPECT_EQ(shownIds(), shown);
    EXPECT_EQ(tickedRows(), ticks);

    // A page loaded with the second account's cookie is that account's.
    forget();
    if (c.pagesOn) {
        click(window->pushButton_6);
        ASSERT_EQ(window->session().page, 2);
    } else {
        if (!c.confirmSucceeds)
            logIn(second.cookie());
        open(games);
    }
    ASSERT_TRUE(boxes->notices().isEmpty()) << "the page did not load";
    tick(ticks);
    unfollowsAsUsual(second);
    EXPECT_EQ(follows(tavo->service.data()), follows(firstBefore));
}

INSTANTIATE_TEST_SUITE_P(Logins, WindowUnfollowOtherAccount,
                         ::testing::Values(OtherLogin{"ConfirmSucceeds", true, false},
                                           OtherLogin{"ConfirmFails", false, false},
                                           OtherLogin{"ConfirmFailsThenNextPage", false, true}),
                         [](const ::testing::TestParamInfo<OtherLogin>& info) { return std::string(info.param.name); });

// The same account logged in anew: another session and token, the same user id.
TEST_F(WindowUnfollowPageAccount, AFreshLoginOfTheSameAccountUnfollowsAsUsual)
{
    tickAPageOfTheFirstAccount();
    const SampleData first = tavo->service.data();
    tavo->service.renewLogin(first.userId, "fresh0session0of0the0same0account", "fresh0csrf0token0of0the0same0account");
    const std::string freshCookie = tavo->cookie();
    ASSERT_NE(freshCookie, first.cookie());
    press(freshCookie);
    ASSERT_TRUE(boxes->notices().isEmpty());

    unfollowsAsUsual(tavo->service.data());
}

}  // namespace
