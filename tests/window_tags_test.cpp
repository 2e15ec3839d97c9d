// Pressing "确认" against the stand-in service: the group tree, the avatar, the session state,
// and what each way of failing leaves behind.
#include "support/window_LoggedInWindow.h"
#include "support/window_QtPrinters.h"

#include <QBuffer>
#include <QImage>
#include <QPixmap>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using windowtest::groupReply;
using windowtest::tagsPath;

// The same notice answers a blank field, a cookie without a user id and a failure at any of the
// three requests, so the cases below tell the stages apart by the tree, the session, the avatar
// and the paths requested.
const QString tagsFailed = QStringLiteral("获取分组失败，请检查cookie是否正确");
const QString emptyCookie = QStringLiteral("请先输入cookie");

const std::string myInfoPath = "/x/space/myinfo";

const std::string otherUserId = "777";
// The user id differs from the sample user's, so a changed `session.userid` shows up. The service
// refuses this session by itself, so cases that get further with it replace the replies by faults.
const std::string otherCookie = "DedeUserID=" + otherUserId + "; tavo_session=not0the0sample0session; tavo_jct=abc";
const std::string otherFacePath = "/face/777.png";
// Neither a missing `tagid` nor a repeated name keeps a record out of the tree: all three names
// are expected, in this order.
const std::string newGroupRecords = R"([{"tagid":5,"name":"新分组"},{"name":"没有编号"},{"tagid":7,"name":"新分组"}])";
const QStringList newGroupNames = {QStringLiteral("新分组"), QStringLiteral("没有编号"), QStringLiteral("新分组")};
// The bad record sits between two good ones of the same name. A tree holding one "新分组" shows that
// filling stopped at the bad record; skipping it would give two.
const std::string recordsWithoutName = R"([{"tagid":5,"name":"新分组"},{"tagid":6},{"tagid":7,"name":"新分组"}])";
const std::string recordsWithText = R"([{"tagid":5,"name":"新分组"},"没有编号",{"tagid":7,"name":"新分组"}])";

Fault bodyFault(const std::string& body)
{
    Fault fault;
    fault.body = body;
    return fault;
}

// The reply starts and then breaks off, which the window must treat as a failure of that step. It
// is used on the group list, the account information and the avatar in turn.
Fault droppedConnection()
{
    Fault fault;
    fault.dropMidBody = true;
    return fault;
}

class WindowGetTags : public windowtest::LoggedInWindow {
protected:
    QStringList treeNames() const
    {
        QStringList names;
        for (int i = 0; i < window->treeWidget->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = window->treeWidget->topLevelItem(i);
            // Groups are expected to be flat. As an EXPECT inside a helper, this fails the calling
            // test but still lets the names be collected.
            EXPECT_EQ(item->childCount(), 0);
            names << item->text(0);
        }
        return names;
    }

    // A label without a picture yields a null image here, which is how the tests recognise an
    // empty avatar.
    QImage avatar() const { return window->label_5->pixmap(Qt::ReturnByValue).toImage(); }

    std::vector<std::string> requestedPaths() const
    {
        std::vector<std::string> paths;
        for (const RecordedRequest& request : tavo->service.requests())
            paths.push_back(request.path);
        return paths;
    }

    QStringList sampleGroupNames() const
    {
        QStringList names;
        for (const SampleGroup& group : tavo->service.data().groups)
            names << QString::fromStdString(group.name);
        return names;
    }
};

QStringList namesOf(const std::vector<TagRecord>& records)
{
    QStringList names;
    for (const TagRecord& record : records)
        names << QString::fromStdString(record.value("name", std::string("<none>")));
    return names;
}

// PNG is lossless, so the colours put in can be compared exactly after the window has decoded
// them.
QByteArray pngOf(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

TEST_F(WindowGetTags, ConfirmListsTheGroupsInResponseOrderShowsTheAvatarAndKeepsTheSession)
{
    press(tavo->cookie());

    EXPECT_TRUE(boxes->boxes.empty());
    EXPECT_EQ(treeNames(), sampleGroupNames());
    // Filling the tree selects nothing; together with `tagid` and `page` at 0 below, this means no
    // group is open after a press.
    EXPECT_EQ(window->treeWidget->currentItem(), nullptr);
    ASSERT_FALSE(avatar().isNull());
    EXPECT_EQ(avatar().size(), QSize(71, 71));

    const std::vector<std::string> paths = requestedPaths();
    ASSERT_EQ(paths.size(), 3u);
    EXPECT_EQ(paths[0], tagsPath);
    EXPECT_EQ(paths[1], myInfoPath);
    // Searching backwards from position 0 can match at the very start only, so this is a prefix
    // test.
    EXPECT_EQ(paths[2].rfind("/face/", 0), 0u) << paths[2];

    const SessionState& session = window->session();
    EXPECT_EQ(session.cookie, tavo->cookie());
    EXPECT_EQ(session.userid, tavo->service.data().userId);
    EXPECT_EQ(namesOf(session.tagData), sampleGroupNames());
    EXPECT_EQ(session.tagid, 0);
    EXPECT_EQ(session.page, 0);
    EXPECT_EQ(window->lineEdit->text().toStdString(), tavo->cookie());
}

// Each press has one connection for its group list, account information and avatar (all on the
// stand-in's host), and the next press a fresh one.
TEST_F(WindowGetTags, ASecondPressRebuildsTheTreeAndFetchesTheAvatarAgainOnAConnectionOfItsOwn)
{
    press(tavo->cookie());
    press(tavo->cookie());
    EXPECT_TRUE(boxes->boxes.empty());
    EXPECT_EQ(treeNames(), sampleGroupNames());
    const std::vector<RecordedRequest> requests = tavo->service.requests();
    ASSERT_EQ(requests.size(), 6u);
    // Requests 0 to 2 are compared with request 0, and 3 to 5 with request 3: one connection per
    // press, three requests on it.
    for (std::size_t i = 0; i < requests.size(); ++i)
        EXPECT_EQ(requests[i].connection, requests[i < 3 ? 0 : 3].connection) << i;
    EXPECT_NE(requests[0].connection, requests[3].connection);
}

TEST_F(WindowGetTags, AvatarIsDecodedWhateverItsFormat)
{
    for (const char* format : {"png", "jpg", "webp"}) {
        SCOPED_TRACE(format);
        tavo->service.setAvatarFormat(format);
        // Without this the second format would find six paths instead of three, and `paths[2]`
        // would still be the first format's picture.
        tavo->service.clearRequests();
        press(tavo->cookie());
        EXPECT_TRUE(boxes->boxes.empty());
        const std::vector<std::string> paths = requestedPaths();
        ASSERT_EQ(paths.size(), 3u);
        // The path must end in the format's name, which shows that the picture asked for really
        // changed with the setting.
        EXPECT_EQ(paths[2].substr(paths[2].size() - std::string(format).size()), format);
        ASSERT_FALSE(avatar().isNull());
        EXPECT_EQ(avatar().size(), QSize(71, 71));
    }
}

// A wide picture fills the square, stretched: no border, no cropping.
TEST_F(WindowGetTags, ANonSquareAvatarIsStretchedToTheSquare)
{
    QImage wide(40, 20, QImage::Format_RGB32);
    wide.fill(Qt::red);
    // The left half stays red and the right half, from x = 20, turns blue. Stretched from 40 to 71
    // pixels the border falls at 20 * 71 / 40 = 35.5, so column 35 is left unchecked below and 34
    // and 36 are tested on either side of it.
    for (int y = 0; y < wide.height(); ++y)
        for (int x = wide.width() / 2; x < wide.width(); ++x)
            wide.setPixel(x, y, qRgb(0, 0, 255));
    const std::string path = "/face/" + tavo->service.data().userId + ".png";
    // The fault is keyed by path, so the format has to be fixed to png for the account information
    // to name the path built above.
    tavo->service.setAvatarFormat("png");
    Fault picture;
    picture.body = pngOf(wide).toStdString();
    picture.contentType = "image/png";
    tavo->service.setFault(path, picture);

    press(tavo->cookie());

    const QImage shown = avatar();
    ASSERT_EQ(shown.size(), QSize(71, 71));
    // Top, middle and bottom rows: a picture scaled with its proportions kept would be about 35
    // pixels high and leave rows 0 and 70 without these colours.
    for (const int y : {0, 35, 70}) {
        EXPECT_EQ(shown.pixel(0, y), qRgb(255, 0, 0)) << y;
        EXPECT_EQ(shown.pixel(34, y), qRgb(255, 0, 0)) << y;
        EXPECT_EQ(shown.pixel(36, y), qRgb(0, 0, 255)) << y;
        EXPECT_EQ(shown.pixel(70, y), qRgb(0, 0, 255)) << y;
    }
}

TEST_F(WindowGetTags, AnEmptyGroupListGivesAnEmptyTreeAndStillShowsTheAvatar)
{
    // An empty array is a valid answer, not a failure: no notice appears and the press goes on to
    // the avatar.
    tavo->service.setFault(tagsPath, bodyFault(groupReply("[]")));
    press(tavo->cookie());
    EXPECT_TRUE(boxes->boxes.empty());
    EXPECT_TRUE(treeNames().isEmpty());
    EXPECT_TRUE(window->session().tagData.empty());
    EXPECT_EQ(avatar().size(), QSize(71, 71));
}

// The second press of each case follows a successful one, so "previous" values are those of
// the sample user and "new" ones those of the case.
enum class Avatar { Previous, Empty };

// One way for the second press to end: the cookie pressed with, what is done to the service first,
// and the state expected afterwards.
struct FailingPress {
    const char* name;
    std::string cookie;
    std::function<void(testsupport::TestService*&)> arrange;  // may stop the service by clearing the pointer
    QString notice;  // empty: none
    QStringList tree;
    // True as soon as the cookie carries a user id, even if the first request then fails; false
    // leaves the sample user's id in the session.
    bool newUserid;
    std::optional<std::string> tagData;  // the records as JSON; none: the previous ones
    Avatar avatar;
    // An empty list demands that nothing was requested, whereas no list skips the check, as needed
    // when the service is gone and cannot be asked.
    std::optional<std::vector<std::string>> paths;  // what the second press requested
};

// The new groups, and account information that names the avatar at `facePath`.
void newGroupsAndFaceAt(testsupport::TestService& tavo, const std::string& facePath)
{
    tavo.service.setFault(tagsPath, bodyFault(groupReply(newGroupRecords)));
    tavo.service.setFault(myInfoPath, bodyFault(R"(__jp0({"code":0,"data":{"mid":777,"face":")" + tavo.service.baseUrl()
                                                + facePath + R"(","sign":""}}))"));
}

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const FailingPress& c, std::ostream* out)
{
    *out << c.name;
}

class WindowGetTagsFailure : public WindowGetTags, public ::testing::WithParamInterface<FailingPress> {
};

TEST_P(WindowGetTagsFailure, LeavesWhatTheStepsBeforeItWrote)
{
    const FailingPress& c = GetParam();
    press(tavo->cookie());
    ASSERT_TRUE(boxes->boxes.empty());
    // A copy, because the second press changes the window's session.
    const SessionState before = window->session();
    const QImage previousAvatar = avatar();
    ASSERT_FALSE(previousAvatar.isNull());
    tavo->service.clearRequests();

    // `arrange` gets a reference to this plain pointer, while `tavo` keeps ownership. Setting it
    // to null asks for the service to be destroyed before the press, after which `tavo` must not
    // be used.
    testsupport::TestService* running = tavo.get();
    c.arrange(running);
    if (running == nullptr)
        tavo.reset();
    press(c.cookie);

    EXPECT_EQ(boxes->notices(), c.notice.isEmpty() ? QStringList() : QStringList{c.notice});
    for (const ShownBox& box : boxes->boxes) {
        EXPECT_EQ(box.parent, window.get());
        EXPECT_EQ(box.title, QStringLiteral("提示"));
    }
    EXPECT_EQ(treeNames(), c.tree);
    const SessionState& session = window->session();
    // The cookie is stored before anything can fail, so this holds even for the empty field.
    EXPECT_EQ(session.cookie, c.cookie);
    EXPECT_EQ(session.userid, c.newUserid ? otherUserId : before.userid);
    // Compared as parsed records, so the spacing of the JSON text does not matter. The session
    // takes the whole list before the tree is filled: with a nameless second record it holds three
    // records while the tree shows one name.
    EXPECT_EQ(Record(session.tagData), c.tagData ? Record::parse(*c.tagData) : Record(before.tagData));
    if (c.avatar == Avatar::Previous) {
        EXPECT_EQ(avatar(), previousAvatar);
    } else {
        EXPECT_TRUE(avatar().isNull());
    }
    if (c.paths) {
        EXPECT_EQ(requestedPaths(), *c.paths);
    }
}

void nothing(testsupport::TestService*&) {}

// The cases follow the steps of a press, from reading the field to decoding the avatar. "   " is
// not empty, so it passes the first check and fails for want of a user id. The old tree is cleared
// even when nothing is sent.
INSTANTIATE_TEST_SUITE_P(
    Endings, WindowGetTagsFailure,
    // name, cookie, arrange, notice, tree, new userid, tagData, avatar, requests
    ::testing::Values(
        FailingPress{"EmptyField", "", nothing, emptyCookie, {}, false, std::nullopt, Avatar::Previous,
                     std::vector<std::string>{}},
        FailingPress{"BlankField", "   ", nothing, tagsFailed, {}, false, std::nullopt, Avatar::Previous,
                     std::vector<std::string>{}},
        FailingPress{"NoUserIdInCookie", "tavo_session=abc; tavo_jct=def", nothing, tagsFailed, {}, false,
                     std::nullopt, Avatar::Previous, std::vector<std::string>{}},
        FailingPress{"GroupListConnectionDrops", otherCookie,
                     [](testsupport::TestService*& tavo) {
                         tavo->service.setFault(tagsPath, droppedConnection());
                     },
                     tagsFailed, {}, true, std::nullopt, Avatar::Previous, std::vector<std::string>{tagsPath}},
        FailingPress{"ServiceGone", otherCookie,
                     [](testsupport::TestService*& tavo) { tavo = nullptr; }, tagsFailed, {}, true,
                     std::nullopt, Avatar::Previous, std::nullopt},
        FailingPress{"GroupListRefusedWithoutBracket", otherCookie, nothing, tagsFailed, {}, true,
                     std::nullopt, Avatar::Previous, std::vector<std::string>{tagsPath}},
        FailingPress{"GroupListIsNoJson", otherCookie,
                     [](testsupport::TestService*& tavo) {
                         // The comma after the name makes this invalid JSON although the brackets
                         // are in place, so parsing fails and the previous records stay.
                         tavo->service.setFault(tagsPath, bodyFault(R"(__jp2({"data":[{"tagid":5,"name":"新分组",}]}))"));
                     },
                     tagsFailed, {}, true, std::nullopt, Avatar::Previous, std::vector<std::string>{tagsPath}},
        FailingPress{"RecordWithoutName", otherCookie,
                     [](testsupport::TestService*& tavo) {
                         tavo->service.setFault(tagsPath, bodyFault(groupReply(recordsWithoutName)));
                     },
                     tagsFailed, {QStringLiteral("新分组")}, true, recordsWithoutName, Avatar::Previous,
                     std::vector<std::string>{tagsPath}},
        FailingPress{"ElementThatIsNoObject", otherCookie,
                     [](testsupport::TestService*& tavo) {
                         tavo->service.setFault(tagsPath, bodyFault(groupReply(recordsWithText)));
                     },
                     tagsFailed, {QStringLiteral("新分组")}, true, recordsWithText, Avatar::Previous,
                     std::vector<std::string>{tagsPath}},
        FailingPress{"AccountInfoConnectionDrops", otherCookie,
                     [](testsupport::TestService*& tavo) {
                         // With a good group list the tree and the records are already new when
                         // the account information fails; they are not rolled back.
                         tavo->service.setFault(tagsPath, bodyFault(groupReply(newGroupRecords)));
                         tavo->service.setFault(myInfoPath, droppedConnection());
                     },
                     tagsFailed, newGroupNames, true, newGroupRecords, Avatar::Previous,
                     std::vector<std::string>{tagsPath, myInfoPath}},
        FailingPress{"AccountInfoRefusedWithoutFace", otherCookie,
                     [](testsupport::TestService*& tavo) {
                         tavo->service.setFault(tagsPath, bodyFault(groupReply(newGroupRecords)));
                     },
                     tagsFailed, newGroupNames, true, newGroupRecords, Avatar::Previous,
                     std::vector<std::string>{tagsPath, myInfoPath}},
        FailingPress{"AvatarConnectionDrops", otherCookie,
                     [](testsupport::TestService*& tavo) {
                         newGroupsAndFaceAt(*tavo, otherFacePath);
                         // The picture's request fails as a whole, so the previous avatar stays
                         // and the notice appears.
                         tavo->service.setFault(otherFacePath, droppedConnection());
                     },
                     tagsFailed, newGroupNames, true, newGroupRecords, Avatar::Previous,
                     std::vector<std::string>{tagsPath, myInfoPath, otherFacePath}},
        FailingPress{"AvatarIsNoPicture", otherCookie,
                     [](testsupport::TestService*& tavo) {
                         newGroupsAndFaceAt(*tavo, otherFacePath);
                         Fault missing;
                         // A 404 is still a complete reply, so no notice appears. Its body does
                         // not decode to a picture, and the resulting empty one replaces the
                         // previous avatar, unlike after a dropped connection.
                         missing.status = 404;
                         tavo->service.setFault(otherFacePath, missing);
                     },
                     QString(), newGroupNames, true, newGroupRecords, Avatar::Empty,
                     std::vector<std::string>{tagsPath, myInfoPath, otherFacePath}}),
    [](const ::testing::TestParamInfo<FailingPress>& info) { return std::string(info.param.name); });

}  // namespace
