// Opening a follow group against the stand-in service, paging through it and ticking its rows,
// and what each way of failing leaves behind.
#include "support/TestPlatform.h"
#include "support/window_LoggedInWindow.h"
#include "support/window_QtPrinters.h"

#include <QHeaderView>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace windowtest;

const QString lastPage = QStringLiteral("已经是最后一页了");
const QString firstPage = QStringLiteral("已经是第一页了");

// A list in which 学习区 is as the sample has it and one group has no id.
const std::string withoutTagid = "没有编号";
// The ids 101 and 102 equal gamesId and studyId, so opening either group from this list still
// fetches pages that pageIds() can predict. The third record is the one that cannot be opened.
const std::string recordsWithoutTagid =
    R"([{"tagid":101,"name":"游戏区","count":120},{"tagid":102,"name":"学习区","count":100},{"name":"没有编号","count":3}])";

// Swaps the reply's body for a single request. With `times` at 1 the following request gets the
// ordinary answer again, which the tests rely on when they press a second button after a failure.
Fault bodyFault(const std::string& body)
{
    Fault fault;
    fault.body = body;
    fault.times = 1;
    return fault;
}

// Stands for a transfer that breaks off, in contrast to bodyFault(), whose reply arrives whole but
// may be unusable. It too is spent after one request.
Fault droppedOnce()
{
    Fault fault;
    fault.dropMidBody = true;
    fault.times = 1;
    return fault;
}

// Fails one request by its HTTP status and leaves the body unset, so the case turns on the status
// rather than on what the reply contains.
Fault statusOnce(int status)
{
    Fault fault;
    fault.status = status;
    fault.times = 1;
    return fault;
}

// The buttons that stay disabled until a first page has loaded. Once enabled they remain so, even
// when a later load fails. pushButton_2 and pushButton_3 are left out because they have to work
// before any page is on show.
std::vector<QPushButton*> fiveButtons(Main& window)
{
    return {window.pushButton, window.pushButton_4, window.pushButton_5, window.pushButton_6, window.pushButton_7};
}

// Names the two paging buttons, so that a table of cases can say which one to press before a
// window exists.
enum class Press { Next, Previous };

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// Press. The walk test also puts its text into the trace of each step.
void PrintTo(Press press, std::ostream* out)
{
    *out << (press == Press::Next ? "下一页" : "上一页");
}

// Adds to the logged-in window what the paging tests share: pressing a paging button, turning ids
// into names, and checking that exactly one page was asked for.
class WindowPages : public LoggedInWindow {
protected:
    // Declaring this overload hides the base class's press(), which takes a cookie. The
    // using-declaration below brings that one back, because a test here calls both
    // press(tavo->cookie()) and press(Press::Next).
    void press(Press which) { click(which == Press::Next ? window->pushButton_6 : window->pushButton_7); }
    using LoggedInWindow::press;

    // Keeps the order of the ids, so the result can be compared row by row with shownNames().
    QStringList namesOf(const QStringList& ids) const
    {
        QStringList names;
        for (const QString& id : ids)
            names << nameOf(id);
        return names;
    }

    // The one request since the last clearRequests() must be that page of the group.
    void expectOnePageRequest(std::int64_t tagid, int page) const
    {
        const std::vector<RecordedRequest> sent = tavo->service.requests();
        // Fatal, because the lines below index sent[0]. It ends this helper but not the test that
        // called it, so the caller's later checks still run.
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].method, "GET");
        EXPECT_EQ(sent[0].path, pagePath);
        EXPECT_EQ(sent[0].query, pageQuery(tagid, page));
    }
};

// ---- Opening a group ---------------------------------------------------------------------------

enum class Way { Button, DoubleClick };

// Runs the same expectations for both ways to open a group, the button beside the tree and a
// double-click on the item, so that neither can drift from the other.
class WindowOpenGroup : public WindowPages, public ::testing::WithParamInterface<Way> {
protected:
    // Opens the group in the given way. The button needs two steps, since it acts on the tree's
    // current item, and the checks between them show that selecting an item fetches nothing by
    // itself. A double-click does both at once and returns early.
    void openBy(Way way, const std::string& name)
    {
        QTreeWidgetItem* item = groupItem(name);
        if (way == Way::DoubleClick) {
            doubleClickItem(item);
            return;
        }
        clickItem(item);
        EXPECT_EQ(window->treeWidget->currentItem(), item);
        EXPECT_TRUE(tavo->service.requests().empty()) << "a single click sent a request";
        EXPECT_TRUE(boxes->boxes.empty());
        click(window->pushButton_2);
    }

    // Checks everything a first page must show, from headers to session. It compares with the
    // sample's page 1, so it suits a group whose load has just succeeded and whose rows nobody has
    // ticked yet.
    void expectFirstPageOf(std::int64_t tagid) const
    {
        const QTableWidget& table = *window->tableWidget;
        // Fatal, because the loops below read header items and cells by column and would otherwise
        // go on with columns that do not exist.
        ASSERT_EQ(table.columnCount(), 3);
        const QStringList headers = {QString(), QStringLiteral("用户名"), QStringLiteral("UID")};
        // In pixels, for the tick, the name and the id. Together they take 30 + 90 + 82 = 202 of
        // the table's width of 221.
        const std::vector<int> widths = {30, 90, 82};
        for (int column = 0; column < 3; ++column) {
            ASSERT_NE(table.horizontalHeaderItem(column), nullptr) << column;
            EXPECT_EQ(table.horizontalHeaderItem(column)->text(), headers[column]) << column;
            EXPECT_EQ(table.columnWidth(column), widths[static_cast<std::size_t>(column)]) << column;
        }
        EXPECT_TRUE(table.verticalHeader()->isHidden());

        const QStringList ids = pageIds(tagid, 1);
        EXPECT_EQ(shownIds(), ids);
        EXPECT_EQ(shownNames(), namesOf(ids));
        for (int row = 0; row < table.rowCount(); ++row) {
            // Column 0 holds two things: an item, whose text must stay empty, and a check box
            // placed over the cell. The ticks are read from the box, so both must exist before
            // their properties are compared.
            ASSERT_NE(table.item(row, 0), nullptr) << row;
            EXPECT_TRUE(table.item(row, 0)->text().isEmpty()) << row;
            const QCheckBox* rowBox = box(row);
            ASSERT_NE(rowBox, nullptr) << row;
            EXPECT_EQ(rowBox->styleSheet(), QStringLiteral("margin-left: 10px;")) << row;
            EXPECT_EQ(rowBox->checkState(), Qt::Unchecked) << row;
        }
        for (QPushButton* button : fiveButtons(*window))
            EXPECT_TRUE(button->isEnabled()) << button->objectName().toStdString();
        EXPECT_EQ(window->session().tagid, tagid);
        EXPECT_EQ(window->session().page, 1);
    }
};

void PrintTo(Way way, std::ostream* out)
{
    *out << (way == Way::Button ? "button" : "double-click");
}

// The second group is opened while the first one's item is current: the double-click makes its
// item current before the page is fetched.
TEST_P(WindowOpenGroup, ShowsTheFirstPageWithAnUntickedBoxPerRowAndEnablesTheButtons)
{
    // Logging in fills the tree but loads no page, so the five buttons must still be disabled
    // here. Without this check the later one for enabled buttons would prove nothing.
    logIn();
    for (QPushButton* button : fiveButtons(*window))
        ASSERT_FALSE(button->isEnabled()) << button->objectName().toStdString();

    // The music group has to stay last: the check after the loop looks for its largest id in the
    // page still on show.
    const std::pair<std::string, std::int64_t> groups[] = {{games, gamesId}, {upFans, upFansId}, {music, musicId}};
    for (const auto& [name, tagid] : groups) {
        SCOPED_TRACE(name);
        // Clears the notices and requests of the login or of the previous group, so that
        // expectOnePageRequest() counts this opening alone. It also catches a double-click that
        // fetches twice.
        forget();
        openBy(GetParam(), name);
        EXPECT_TRUE(boxes->boxes.empty());
        expectOnePageRequest(tagid, 1);
        EXPECT_EQ(tavo->service.requests().at(0).header("Cookie"), tavo->cookie());
        expectFirstPageOf(tagid);
    }
    // Ids beyond what a double holds are shown digit for digit.
    EXPECT_TRUE(shownIds().contains(QStringLiteral("9223372036854775807"))) << shownIds().join(' ').toStdString();
    open(games);
    // This id is 2^53 + 1. Passing through a double would round it to 9007199254740992, so the
    // last digit shows that the id stayed an integer all the way to the cell.
    EXPECT_EQ(shownIds().at(7), QStringLiteral("9007199254740993"));
}

INSTANTIATE_TEST_SUITE_P(ByEitherTrigger, WindowOpenGroup, ::testing::Values(Way::Button, Way::DoubleClick),
                         [](const ::testing::TestParamInfo<Way>& info) {
                             // Test names may hold letters, digits and underscores only, so the
                             // "double-click" that PrintTo() writes cannot serve here.
                             return std::string(info.param == Way::Button ? "Button" : "DoubleClick");
                         });

// Each of two same-named items opens its own record.
TEST_F(WindowPages, SameNamedGroupsOpenEachItsOwnRecord)
{
    Fault twins;
    // The two records share a name and differ in id. One id is negative, which must survive the
    // trip into the request as well.
    twins.body = groupReply(R"([{"tagid":-10,"name":"同名"},{"tagid":101,"name":"同名"}])");
    tavo->service.setFault(tagsPath, twins);
    logIn();
    // The second item comes first. A search by name would stop at the first record and ask for -10
    // where 101 is expected, so the mistake shows in the first round.
    for (const auto& [nth, tagid] : {std::pair{1, gamesId}, std::pair{0, std::int64_t{-10}}}) {
        SCOPED_TRACE(nth);
        forget();
        clickItem(groupItem("同名", nth));
        click(window->pushButton_2);
        EXPECT_TRUE(boxes->boxes.empty());
        expectOnePageRequest(tagid, 1);
        EXPECT_EQ(shownIds(), pageIds(tagid, 1));
        EXPECT_EQ(window->session().tagid, tagid);
    }
}

// ---- Names as shown ----------------------------------------------------------------------------

struct NameCase {
    // One name and its two displayed forms. The cell shows at most 40 UTF-16 units and the tooltip
    // at most 400, the ellipsis included, so a name of 100 units is cut in the cell and whole in
    // the tooltip.
    const char* label;
    std::string name;  // as the service sends it
    QString shown;
    QString toolTip;
};

void PrintTo(const NameCase& c, std::ostream* out)
{
    *out << c.label;
}

const QString ellipsis = QStringLiteral("…");

class WindowNames : public WindowPages, public ::testing::WithParamInterface<NameCase> {
};

// The same name as the second group's name and as the name of the one account on its page.
// Opening the group asks for its own id, and the row keeps the id as sent, whatever the name.
TEST_P(WindowNames, AreShownCleanedAndCutWithTheCleanedNameAsToolTip)
{
    const NameCase& c = GetParam();
    // A UTF-8 lead byte of the form 11110xxx opens a four-byte sequence, which encodes a character
    // beyond U+FFFF. 🎮 starts with 0xF0, and 0xF0 & 0xF8 is 0xF0. 长 starts with 0xE9, which gives
    // 0xE8 and does not match. The mask also drops the sign bits when char is signed.
    const bool beyondTheBmp = std::any_of(c.name.begin(), c.name.end(), [](char b) { return (b & 0xF8) == 0xF0; });
    if (beyondTheBmp && runningUnderWine())
        GTEST_SKIP() << "Wine 8.0 gives Qt's font engine a fallback face for emoji whose names it cannot read, "
                        "and Qt crashes in it";
    // dump() supplies the quotes and escapes tabs and other control characters. Splicing the raw
    // name into the replies below would make invalid JSON, and the load would fail before any name
    // was cleaned.
    const std::string name = Record(c.name).dump();
    tavo->service.setFault(tagsPath, bodyFault(groupReply(R"([{"tagid":101,"name":"游戏区"},{"tagid":102,"name":)" + name + "}]")));
    tavo->service.setFault(pagePath, bodyFault(R"({"code":0,"data":[{"mid":10001,"uname":)" + name + "}]}"));
    logIn();

    // Taken by position, since the text in the tree may differ from the name that was sent. Index
    // 1 is the second record of the list, the one with id 102.
    QTreeWidgetItem* group = window->treeWidget->topLevelItem(1);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->text(0), c.shown);
    EXPECT_EQ(group->toolTip(0), c.toolTip);
    clickItem(group);
    click(window->pushButton_2);
    EXPECT_TRUE(boxes->boxes.empty());
    // The request must carry the record's id, 102, however much the name was shortened or cleaned
    // on its way to the tree.
    expectOnePageRequest(studyId, 1);
    EXPECT_EQ(shownIds(), QStringList{QStringLiteral("10001")});
    EXPECT_EQ(shownNames(), QStringList{c.shown});
    ASSERT_EQ(window->tableWidget->rowCount(), 1);
    EXPECT_EQ(window->tableWidget->item(0, 1)->toolTip(), c.toolTip);
}

const QString longCjk = QStringLiteral("长").repeated(100);
// As long as a name in a group list may be, within the list's body cap.
const QString manyLetters = QStringLiteral("x").repeated(1000000);
// One character to the reader, but two UTF-16 units in a QString, so 30 of them have a size() of
// 60.
const QString gamepad = QStringLiteral("🎮");

// The cases fall into two kinds. Cleaning removes direction controls, zero-width characters and
// control characters, and keeps four of a long run of combining marks on one letter. Cutting
// leaves 39 units before the ellipsis: with "x" and 30 gamepads that is 1 + 2 × 19 = 39 units, so
// 19 gamepads remain whole. The name of a million letters is cut in both places, to 39 and to 399.
INSTANTIATE_TEST_SUITE_P(
    Names, WindowNames,
    ::testing::Values(
        NameCase{"Plain", "学习区 Study", QStringLiteral("学习区 Study"), QStringLiteral("学习区 Study")},
        NameCase{"BidiOverrideAndIsolate", "\u202E反转\u202C名\u2067字\u2069.exe", QStringLiteral("反转名字.exe"),
                 QStringLiteral("反转名字.exe")},
        NameCase{"ByteOrderMarkFirstAndZeroWidths", "\uFEFF\u200B学习\u200D区\u00AD\u3164", QStringLiteral("学习区"),
                 QStringLiteral("学习区")},
        NameCase{"ControlCharacters", "a\tb\nc\x01" "d\x7F" "\u2028e", QStringLiteral("abcde"), QStringLiteral("abcde")},
        NameCase{"CombiningMarksOf800KB", "a" + QStringLiteral("\u0301").repeated(400000).toStdString() + "b",
                 QStringLiteral("a\u0301\u0301\u0301\u0301b"), QStringLiteral("a\u0301\u0301\u0301\u0301b")},
        NameCase{"LongerThanACell", longCjk.toStdString(), longCjk.left(39) + ellipsis, longCjk},
        NameCase{"CutBetweenCharactersNotInsideOne", "x" + gamepad.repeated(30).toStdString(),
                 "x" + gamepad.repeated(19) + ellipsis, "x" + gamepad.repeated(30)},
        NameCase{"AMillionCharacters", manyLetters.toStdString(), manyLetters.left(39) + ellipsis,
                 manyLetters.left(399) + ellipsis}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.label); });

// Before any group list, and after "确认" has emptied the tree again: the old page stays on show,
// and paging goes on in the group opened last.
TEST_F(WindowPages, WithNoCurrentItemTheGroupButtonAsksForAGroup)
{
    // The button is enabled from the start, so it can be pressed before any login. It must then
    // answer with a notice and leave session and table untouched.
    click(window->pushButton_2);
    EXPECT_EQ(boxes->notices(), QStringList{noGroup});
    EXPECT_TRUE(tavo->service.requests().empty());
    EXPECT_EQ(window->session().page, 0);
    EXPECT_EQ(window->tableWidget->columnCount(), 0);
    forget();

    logIn();
    openAtPage(games, 1);
    tick({4, 9});
    // Confirming the same cookie again refills the tree, which loses its current item, while the
    // table and the session's group stay. The checks below depend on that state, hence the fatal
    // ones right after.
    press(tavo->cookie());
    ASSERT_TRUE(boxes->boxes.empty());
    ASSERT_EQ(window->treeWidget->currentItem(), nullptr);
    forget();

    click(window->pushButton_2);
    EXPECT_EQ(boxes->notices(), QStringList{noGroup});
    EXPECT_TRUE(tavo->service.requests().empty());
    EXPECT_EQ(shownIds(), pageIds(gamesId, 1));
    EXPECT_EQ(tickedRows(), (std::vector<int>{4, 9}));
    EXPECT_EQ(window->session().tagid, gamesId);
    EXPECT_EQ(window->session().page, 1);

    forget();
    // Paging takes its group from the session and not from the tree, so it works without a current
    // item: from page 1 it asks for page 2 of the group opened last.
    press(Press::Next);
    EXPECT_TRUE(boxes->boxes.empty());
    expectOnePageRequest(gamesId, 2);
    EXPECT_EQ(shownIds(), pageIds(gamesId, 2));
}

// ---- Paging and ticks --------------------------------------------------------------------------

struct PageStep {
    Press press;
    std::optional<int> fetched;  // the page requested; none: no request
    QString notice;              // empty: none
    int page;                    // the page number afterwards
};

// A path through one group. The steps build on each other: each starts from the page the one
// before it left, so removing or reordering one changes what the rest must expect.
struct Walk {
    const char* name;
    std::string group;
    std::int64_t tagid;
    std::vector<PageStep> steps;
};

void PrintTo(const Walk& walk, std::ostream* out)
{
    *out << walk.name;
}

class WindowPageWalk : public WindowPages, public ::testing::WithParamInterface<Walk> {
};

// Every row is ticked before each step: a load shows its page unticked, a step that only tells
// something leaves the page and its ticks as they were.
TEST_P(WindowPageWalk, PagesForwardAndBackAndDropsTheTicksOnEveryLoad)
{
    const Walk& walk = GetParam();
    logIn();
    open(walk.group);
    ASSERT_TRUE(boxes->boxes.empty());
    ASSERT_EQ(window->tableWidget->columnCount(), 3);
    EXPECT_EQ(window->tableWidget->horizontalHeaderItem(2)->text(), QStringLiteral("UID"));
    for (QPushButton* button : fiveButtons(*window))
        EXPECT_TRUE(button->isEnabled());

    for (const PageStep& step : walk.steps) {
        SCOPED_TRACE(::testing::PrintToString(step.press) + " to page " + std::to_string(step.page));
        // Ticks every row so that both outcomes can be told apart: a load has ticks to drop, and a
        // step that only tells something has ticks to keep. In the empty group both lists are
        // empty.
        click(window->pushButton_4);
        ASSERT_EQ(tickedRows(), allRows());
        forget();

        press(step.press);

        EXPECT_EQ(boxes->notices(), step.notice.isEmpty() ? QStringList() : QStringList{step.notice});
        // A step with a page number must have sent exactly that request. A step without one must
        // have sent none, since the window decides by itself that there is nowhere to go.
        if (step.fetched) {
            expectOnePageRequest(walk.tagid, *step.fetched);
            EXPECT_TRUE(tickedRows().empty());
        } else {
            EXPECT_TRUE(tavo->service.requests().empty());
            EXPECT_EQ(tickedRows(), allRows());
        }
        EXPECT_EQ(window->session().page, step.page);
        EXPECT_EQ(window->session().tagid, walk.tagid);
        EXPECT_EQ(shownIds(), pageIds(walk.tagid, step.page));
        EXPECT_EQ(shownNames(), namesOf(shownIds()));
    }
}

// A page of 50 rows lets 下一页 fetch, a shorter one brings the notice. With 120 accounts page 3 has
// 20 rows and ends the walk. With 100 accounts page 2 is still full, so page 3 is fetched, shows
// no rows, and ends it there.
INSTANTIATE_TEST_SUITE_P(
    Groups, WindowPageWalk,
    ::testing::Values(
        // 50, 50 and 20 accounts
        Walk{"MoreThanTwoPages", games, gamesId,
             {{Press::Previous, std::nullopt, firstPage, 1},
              {Press::Next, 2, {}, 2},
              {Press::Next, 3, {}, 3},
              {Press::Next, std::nullopt, lastPage, 3},
              {Press::Previous, 2, {}, 2},
              {Press::Previous, 1, {}, 1},
              {Press::Previous, std::nullopt, firstPage, 1}}},
        // exactly 100: the page after the last full one is fetched and empty
        Walk{"LastPageFull", study, studyId,
             {{Press::Next, 2, {}, 2},
              {Press::Next, 3, {}, 3},
              {Press::Next, std::nullopt, lastPage, 3},
              {Press::Previous, 2, {}, 2}}},
        Walk{"Empty", emptyGroup, emptyId,
             {{Press::Next, std::nullopt, lastPage, 1}, {Press::Previous, std::nullopt, firstPage, 1}}}),
    [](const ::testing::TestParamInfo<Walk>& info) { return std::string(info.param.name); });

// Uses the short third page, so that a handler counting on 50 rows would be noticed.
TEST_F(WindowPages, SelectAllAndDeselectAllActOnEveryRowOnShowOnly)
{
    logIn();
    openAtPage(games, 3);
    forget();
    // Given out of order on purpose: tickedRows() reports rows from top to bottom, so the expected
    // list is sorted.
    tick({19, 0, 5});
    EXPECT_EQ(tickedRows(), (std::vector<int>{0, 5, 19}));

    click(window->pushButton_4);
    EXPECT_EQ(tickedRows(), allRows());
    EXPECT_EQ(allRows().size(), 20u);
    tick({3});
    click(window->pushButton_5);
    EXPECT_TRUE(tickedRows().empty());
    // Ticks everything once more, so that the move to page 2 below has ticks to drop. Selecting
    // and deselecting must not have sent a request up to that point.
    click(window->pushButton_4);

    EXPECT_TRUE(boxes->boxes.empty());
    EXPECT_TRUE(tavo->service.requests().empty());
    press(Press::Previous);
    EXPECT_TRUE(tickedRows().empty());
    EXPECT_EQ(window->tableWidget->rowCount(), 50);
}

// A first page is cut from its ":[" to its "]}", any other page from its first "[" to the "]" after it.
// The same reply, with a list before its data whose colon a space parts from its "[", gives the
// data's rows as a first page and the other list's as a later one.
TEST_F(WindowPages, TheFirstPageAndTheOthersAreCutByTheirOwnMarkers)
{
    logIn();
    openAtPage(games, 1);
    // The space in "top": [ keeps ":[" from matching there, so the first ":[" is the one after
    // "data". The first "[" of all belongs to "top".
    const std::string twoLists =
        R"({"code":0,"top": [{"mid":9,"uname":"戊"}],"data":[{"mid":7,"uname":"丙"},{"mid":8,"uname":"丁"}]})";
    struct Load {
        std::function<void()> start;
        std::string reply;
        QStringList ids;
        int page;
    };
    // The order matters. The first load needs the 50 rows of page 1 on show, and afterwards a
    // single row is left, so 下一页 would be refused and the second load goes back instead. That one
    // reaches page 1 by paging, and its bare array has no ":[" at all: what selects the markers is
    // whether the group is being opened, not the page number.
    const std::vector<Load> loads = {
        {[this] { press(Press::Next); }, twoLists, {QStringLiteral("9")}, 2},
        {[this] { press(Press::Previous); }, R"([{"mid":6,"uname":"乙"}])", {QStringLiteral("6")}, 1},
        {[this] { open(study); }, twoLists, {QStringLiteral("7"), QStringLiteral("8")}, 1},
    };
    for (const Load& load : loads) {
        SCOPED_TRACE(load.reply);
        tavo->service.setFault(pagePath, bodyFault(load.reply));
        load.start();
        EXPECT_TRUE(boxes->boxes.empty());
        EXPECT_EQ(shownIds(), load.ids);
        EXPECT_EQ(window->session().page, load.page);
    }
}

// ---- What a failed load leaves behind ----------------------------------------------------------

TEST_F(WindowPages, AFailedFirstOpeningLeavesTheButtonsDisabled)
{
    // With no earlier page on show, a failure must leave the window as it was before: no columns
    // and the five buttons disabled. The record without an id fails before anything is sent.
    tavo->service.setFault(tagsPath, bodyFault(groupReply(recordsWithoutTagid)));
    logIn();
    open(withoutTagid);
    EXPECT_EQ(boxes->notices(), QStringList{loadFailed});
    EXPECT_TRUE(tavo->service.requests().empty());
    EXPECT_EQ(window->tableWidget->columnCount(), 0);
    for (QPushButton* button : fiveButtons(*window))
        EXPECT_FALSE(button->isEnabled());
}

// One way for an opening to fail. `pageFault` is empty where the failure comes before any request,
// and `requested` is then false.
struct FailedOpening {
    const char* name;
    std::string group;             // opened after 游戏区 page 1 is on show
    std::optional<Fault> pageFault;
    std::int64_t tagid;            // what the session names afterwards
    bool requested;
};

void PrintTo(const FailedOpening& c, std::ostream* out)
{
    *out << c.name;
}

class WindowFailedOpening : public WindowPages, public ::testing::WithParamInterface<FailedOpening> {
};

// The old page stays on show with its ticks while the session names the new group at page 1: the
// previous-page button finds page 1, the next-page button fetches page 2 of the new group.
TEST_P(WindowFailedOpening, KeepsTheOldPageWhileTheSessionNamesTheNewGroup)
{
    const FailedOpening& c = GetParam();
    tavo->service.setFault(tagsPath, bodyFault(groupReply(recordsWithoutTagid)));
    logIn();
    openAtPage(games, 1);
    tick({0, 2});
    const QStringList before = shownIds();
    // Set after page 1 has loaded. The fault is spent on the next request to that path, so setting
    // it earlier would spoil the starting page instead.
    if (c.pageFault)
        tavo->service.setFault(pagePath, *c.pageFault);
    forget();

    open(c.group);

    EXPECT_EQ(boxes->notices(), QStringList{loadFailed});
    if (c.requested)
        expectOnePageRequest(c.tagid, 1);
    else
        EXPECT_TRUE(tavo->service.requests().empty());
    // For the group without an id the session ends at tagid 0, so the name of the earlier group is
    // gone there too.
    EXPECT_EQ(window->session().tagid, c.tagid);
    EXPECT_EQ(window->session().page, 1);
    EXPECT_EQ(shownIds(), before);
    EXPECT_EQ(tickedRows(), (std::vector<int>{0, 2}));
    for (QPushButton* button : fiveButtons(*window))
        EXPECT_TRUE(button->isEnabled());

    forget();
    press(Press::Previous);
    EXPECT_EQ(boxes->notices(), QStringList{firstPage});
    EXPECT_TRUE(tavo->service.requests().empty());

    forget();
    // The old page still fills the table with 50 rows, which lets the button go on. The group
    // comes from the session, so in the case without an id page 2 of group 0 is fetched.
    press(Press::Next);
    EXPECT_TRUE(boxes->boxes.empty());
    expectOnePageRequest(c.tagid, 2);
    EXPECT_EQ(shownIds(), pageIds(c.tagid, 2));
}

// One unusable record refuses the whole page: in LastRecordWithoutMid the first record is sound,
// yet nothing of it is shown. A mid must be a whole number within 64 signed bits, and
// 9223372036854775808 is one more than the largest.
INSTANTIATE_TEST_SUITE_P(
    Endings, WindowFailedOpening,
    // name, group, fault on the page, tagid afterwards, page requested
    ::testing::Values(
        FailedOpening{"GroupWithoutTagid", withoutTagid, std::nullopt, 0, false},
        FailedOpening{"ConnectionDrops", study, droppedOnce(), studyId, true},
        FailedOpening{"RefusedWithoutMarker", study, bodyFault(notLoggedInReply), studyId, true},
        FailedOpening{"NoJson", study, bodyFault(R"({"code":0,"data":[{"mid":10001,"uname":"a"},]})"), studyId, true},
        FailedOpening{"LastRecordWithoutMid", study,
                      bodyFault(R"({"code":0,"data":[{"mid":10001,"uname":"a"},{"uname":"b"}]})"), studyId, true},
        FailedOpening{"RecordWithoutUname", study, bodyFault(R"({"code":0,"data":[{"mid":10001}]})"), studyId, true},
        FailedOpening{"UnameNoText", study, bodyFault(R"({"code":0,"data":[{"mid":10001,"uname":7}]})"), studyId, true},
        FailedOpening{"MidAsText", study, bodyFault(R"({"code":0,"data":[{"mid":"10001","uname":"a"}]})"), studyId,
                      true},
        FailedOpening{"MidFraction", study, bodyFault(R"({"code":0,"data":[{"mid":10001.5,"uname":"a"}]})"), studyId,
                      true},
        FailedOpening{"MidBeyond64Bits", study,
                      bodyFault(R"({"code":0,"data":[{"mid":9223372036854775808,"uname":"a"}]})"), studyId, true}),
    [](const ::testing::TestParamInfo<FailedOpening>& info) { return std::string(info.param.name); });

// A failing press followed by a second one. The second shows which state the failure left behind,
// since its result depends on the moved page number and on the rows still on show.
struct FailedPaging {
    const char* name;
    int startPage;  // of 游戏区: 50, 50 and 20 rows
    Press failing;
    Fault fault;
    Press then;
    std::optional<int> thenFetches;  // none: the follow-up only tells
    QString thenNotice;
};

void PrintTo(const FailedPaging& c, std::ostream* out)
{
    *out << c.name;
}

class WindowFailedPaging : public WindowPages, public ::testing::WithParamInterface<FailedPaging> {
};

// A failed load leaves the page number moved while the old page stays on show, ticks included;
// the next press moves on from that number.
TEST_P(WindowFailedPaging, LeavesThePageNumberMovedAndTheTableAsItWas)
{
    const FailedPaging& c = GetParam();
    logIn();
    openAtPage(games, c.startPage);
    // Index of the last row, 49 on a full page and 19 on page 3 of 游戏区. Ticking the first and the
    // last row shows that neither end of the table was rebuilt.
    const int last = window->tableWidget->rowCount() - 1;
    tick({0, last});
    const QStringList before = shownIds();
    // The number moves before the reply is known, so from page 1 a failed 下一页 leaves the session
    // at 2.
    const int failedPage = c.startPage + (c.failing == Press::Next ? 1 : -1);
    tavo->service.setFault(pagePath, c.fault);
    forget();

    press(c.failing);

    EXPECT_EQ(boxes->notices(), QStringList{loadFailed});
    expectOnePageRequest(gamesId, failedPage);
    EXPECT_EQ(window->session().page, failedPage);
    EXPECT_EQ(shownIds(), before);
    EXPECT_EQ(tickedRows(), (std::vector<int>{0, last}));

    forget();
    press(c.then);

    if (c.thenFetches) {
        EXPECT_TRUE(boxes->boxes.empty());
        expectOnePageRequest(gamesId, *c.thenFetches);
        EXPECT_EQ(window->session().page, *c.thenFetches);
        EXPECT_EQ(shownIds(), pageIds(gamesId, *c.thenFetches));
        EXPECT_TRUE(tickedRows().empty());
    } else {
        EXPECT_EQ(boxes->notices(), QStringList{c.thenNotice});
        EXPECT_TRUE(tavo->service.requests().empty());
        EXPECT_EQ(window->session().page, failedPage);
        EXPECT_EQ(shownIds(), before);
        EXPECT_EQ(tickedRows(), (std::vector<int>{0, last}));
    }
}

// The number in the session and the rows on show decide separately. Two presses of 下一页 from page
// 1, the first failing, go 1, 2, 3, so page 2 is passed over. A failed 上一页 from page 3 leaves
// number 2 with the 20 rows of page 3, and the next 下一页 takes those few rows for the last page and
// sends nothing. A failed 上一页 from page 2 leaves number 1, where another one is refused.
INSTANTIATE_TEST_SUITE_P(
    Endings, WindowFailedPaging,
    // name, start page, failing press, fault, follow-up press, page it fetches, or its notice
    ::testing::Values(
        FailedPaging{"NextDropsThenPreviousReloads", 1, Press::Next, droppedOnce(), Press::Previous, 1, {}},
        FailedPaging{"NextWithoutMarkerThenNextSkipsAhead", 1, Press::Next, bodyFault(notLoggedInReply), Press::Next,
                     3, {}},
        FailedPaging{"NextRecordWithoutUnameThenPrevious", 2, Press::Next,
                     bodyFault(R"({"code":0,"data":[{"mid":10001}]})"), Press::Previous, 2, {}},
        FailedPaging{"PreviousDropsThenPreviousFindsPageOne", 2, Press::Previous, droppedOnce(), Press::Previous,
                     std::nullopt, firstPage},
        FailedPaging{"PreviousServerErrorThenNextFindsTheShortPage", 3, Press::Previous, statusOnce(500), Press::Next,
                     std::nullopt, lastPage}),
    [](const ::testing::TestParamInfo<FailedPaging>& info) { return std::string(info.param.name); });

}  // namespace
