// Bad networks and bad replies, through the real window actions: for each exchange and each kind
// of trouble, the notice, what stands afterwards, no crash, and the same action succeeding once
// the service is healthy again.
#include "AvatarDecoding.h"
#include "GbkText.h"
#include "TextDecoding.h"
#include "support/AvatarPictures.h"
#include "support/TestPlatform.h"
#include "support/window_LoggedInWindow.h"
#include "support/window_QtPrinters.h"

#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace windowtest;

enum class Exchange { GroupList, AccountInfo, Avatar, FirstPage, LaterPage, Unfollow };

enum class Trouble {
    Refused,
    UnknownAuthority,
    TimeOut,
    DroppedMidBody,
    HtmlErrorStatus,
    NoMarkers,
    MalformedJson,
    Oversized,
    Gzip,
    Gbk,
    InvalidUtf8,
    EmptyReply,      // a 200 with nothing in it
    AvatarNotHttp,
    NotAPicture,
    Mng,             // formats whose decoders avatars never need
    Tiff,
    Tga,
    GifBomb,         // a few bytes declaring huge dimensions
    GifScreenBomb,   // a small frame on a huge screen
    JpegBomb,
    WebpBomb,
    PngBomb,
    HugePngBomb,
    InsideBound,     // a picture of the largest size decoded
    OverBound,       // one pixel wider
    TooManyRecords,  // more records than a list may hold
    RecordsAtBound,  // as many as it may hold
};

// What the user sees after the troubled action.
enum class Outcome {
    FailureNotice,  // the action's failure notice, state as its failure table says
    Works,          // as if nothing were wrong
    EmptyAvatar,    // no notice, the avatar label empty
};

struct FaultCase {
    Exchange exchange;
    Trouble trouble;
    Outcome outcome;
};

const char* nameOf(Exchange exchange)
{
    switch (exchange) {
    case Exchange::GroupList: return "GroupList";
    case Exchange::AccountInfo: return "AccountInfo";
    case Exchange::Avatar: return "Avatar";
    case Exchange::FirstPage: return "FirstPage";
    case Exchange::LaterPage: return "LaterPage";
    case Exchange::Unfollow: return "Unfollow";
    }
    return "?";
}

const char* nameOf(Trouble trouble)
{
    switch (trouble) {
    case Trouble::Refused: return "Refused";
    case Trouble::UnknownAuthority: return "UnknownAuthority";
    case Trouble::TimeOut: return "TimeOut";
    case Trouble::DroppedMidBody: return "DroppedMidBody";
    case Trouble::HtmlErrorStatus: return "HtmlErrorStatus";
    case Trouble::NoMarkers: return "NoMarkers";
    case Trouble::MalformedJson: return "MalformedJson";
    case Trouble::Oversized: return "Oversized";
    case Trouble::Gzip: return "Gzip";
    case Trouble::Gbk: return "Gbk";
    case Trouble::InvalidUtf8: return "InvalidUtf8";
    case Trouble::EmptyReply: return "EmptyReply";
    case Trouble::AvatarNotHttp: return "AvatarNotHttp";
    case Trouble::NotAPicture: return "NotAPicture";
    case Trouble::Mng: return "Mng";
    case Trouble::Tiff: return "Tiff";
    case Trouble::Tga: return "Tga";
    case Trouble::GifBomb: return "GifBomb";
    case Trouble::GifScreenBomb: return "GifScreenBomb";
    case Trouble::JpegBomb: return "JpegBomb";
    case Trouble::WebpBomb: return "WebpBomb";
    case Trouble::PngBomb: return "PngBomb";
    case Trouble::HugePngBomb: return "HugePngBomb";
    case Trouble::InsideBound: return "InsideBound";
    case Trouble::OverBound: return "OverBound";
    case Trouble::TooManyRecords: return "TooManyRecords";
    case Trouble::RecordsAtBound: return "RecordsAtBound";
    }
    return "?";
}

std::ostream& operator<<(std::ostream& out, const FaultCase& c)
{
    return out << nameOf(c.exchange) << "_" << nameOf(c.trouble);
}

const std::string myInfoPath = "/x/space/myinfo";
const std::string openedGroup = "游戏区";  // 120 accounts: a full first page and more

const QString tagsFailed = QStringLiteral("获取分组失败，请检查cookie是否正确");
const QString unfollowDone = QStringLiteral("一键取消关注成功！");
const QString unfollowFailed = QStringLiteral("取消关注失败，请检查cookie是否正确");

// The service's words in its GBK refusal of an unfollow.
const std::string gbkRefusalMessage = "请求被拦截";

constexpr std::chrono::milliseconds impatientTimeout = 1000ms;
constexpr std::chrono::milliseconds stalling = 3000ms;
constexpr std::size_t smallBodyLimit = 1024 * 1024;

// A port on which nothing listens: the stand-in is started and stopped to find one.
int closedPort()
{
    return StandInService(SampleData::standard(), testsupport::trustedCertificates()).port();
}

// Replies of the service's shape that lack what the action cuts out, or do not parse.
std::string replyWithoutMarkers(Exchange exchange)
{
    switch (exchange) {
    case Exchange::GroupList: return R"(__jp2({"code":-101,"message":"账号未登录","ttl":1}))";
    case Exchange::AccountInfo: return R"(__jp0({"code":-101,"message":"账号未登录","ttl":1}))";
    case Exchange::Unfollow: return "<html><body>OK</body></html>";
    default: return R"({"code":-101,"message":"账号未登录","ttl":1})";
    }
}

std::string malformedReply(Exchange exchange)
{
    switch (exchange) {
    case Exchange::GroupList: return R"(__jp2({"code":0,"data":[{"tagid":101,"name":"游戏区"},]}))";
    case Exchange::Unfollow: return R"({"code":0,"message":)";
    default: return R"({"code":0,"data":[{"mid":10001,"uname":"小猫"},]})";
    }
}

// Healthy replies with one byte that is no UTF-8 inside a text.
std::string replyWithInvalidUtf8(Exchange exchange, const std::string& faceUrl)
{
    switch (exchange) {
    case Exchange::GroupList: return R"(__jp2({"code":0,"data":[{"tagid":101,"name":"游戏)" "\xFF" R"(区"}]}))";
    case Exchange::AccountInfo:
        return R"(__jp0({"code":0,"data":{"name":"演)" "\xFF" R"(","face":")" + faceUrl + R"(","sign":""}}))";
    case Exchange::Unfollow: return R"({"code":0,"message":")" "\xFF" R"(","ttl":1})";
    default: return R"({"code":0,"data":[{"mid":10001,"uname":"小)" "\xFF" R"(猫"}]})";
    }
}

// The names those replies show: the byte that is no UTF-8 as U+FFFD, the rest as sent.
QStringList namesShownForInvalidUtf8(Exchange exchange)
{
    return {exchange == Exchange::GroupList ? QStringLiteral("游戏\uFFFD区") : QStringLiteral("小\uFFFD猫")};
}

// The most records a group list or a page may hold.
constexpr int recordBound = 1000;

// A healthy reply holding `count` records of its kind.
std::string replyWithRecords(Exchange exchange, int count)
{
    std::string records;
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        records += (i ? "," : "") + (exchange == Exchange::GroupList ? R"({"tagid":)" + std::to_string(200 + i) + R"(,"name":"分组)" + n + "\"}"
                                                                     : R"({"mid":)" + std::to_string(20001 + i) + R"(,"uname":"账号)" + n + "\"}");
    }
    return exchange == Exchange::GroupList ? groupReply("[" + records + "]")
                                           : R"({"code":0,"message":"0","ttl":1,"data":[)" + records + "]}";
}

QByteArray avatarPicture(Trouble trouble)
{
    using namespace avatarpictures;
    switch (trouble) {
    case Trouble::Mng: return mngPicture();
    case Trouble::Tiff: return tiffPicture();
    case Trouble::Tga: return tgaPicture();
    case Trouble::GifBomb: return gifDeclaring({16000, 16000}, {16000, 16000});
    case Trouble::GifScreenBomb: return gifDeclaring({65000, 2048}, {1, 1});
    case Trouble::JpegBomb: return jpegDeclaring({20000, 20000});
    case Trouble::WebpBomb: return webpDeclaring({16383, 16383});
    case Trouble::PngBomb: return pngDeclaring({30000, 30000});
    case Trouble::HugePngBomb: return pngDeclaring({60000, 60000});
    case Trouble::InsideBound: return written("png", {maxAvatarSide, maxAvatarSide});
    case Trouble::OverBound: return written("png", {maxAvatarSide + 1, writtenSize.height()});
    default: ADD_FAILURE() << nameOf(trouble) << " is no picture"; return {};
    }
}

// The avatar rows prove something only if their pictures are real: each refused format is a
// picture that Qt's installed plug-ins decode (where it has one: the Windows build links no MNG
// or TIFF codec), and each bomb decodes when it declares its true size.
TEST(AvatarPictures, AreRealPictures)
{
    const QList<QByteArray> decodable = QImageReader::supportedImageFormats();
    for (const auto& [trouble, format] : {std::pair{Trouble::Mng, "mng"}, std::pair{Trouble::Tiff, "tiff"},
                                          std::pair{Trouble::Tga, "tga"}}) {
        if (runningOnWindows() && !decodable.contains(format))
            continue;
        EXPECT_FALSE(QImage::fromData(avatarPicture(trouble), format).isNull()) << format;
    }
    const QSize label(71, 71);
    EXPECT_EQ(decodeAvatar(avatarpictures::gifDeclaring({1, 1}, {1, 1}), label).size(), label);
    for (QByteArray (*declaring)(const QSize&) :
         {avatarpictures::pngDeclaring, avatarpictures::jpegDeclaring, avatarpictures::webpDeclaring})
        EXPECT_EQ(decodeAvatar(declaring(avatarpictures::writtenSize), label).size(), label);
}

// The GBK rows prove something only if the project's decoding gives, of what the stand-in sends,
// the names they expect under its label, and other names when it reads the same bytes as UTF-8:
// a window ignoring the charset would show those.
TEST(GbkSample, ReadAsUtf8IsSomethingElse)
{
    const SampleData sample = SampleData::standard();
    std::vector<std::string> groupNames, firstPage, secondPage;
    for (const SampleGroup& group : sample.groups)
        groupNames.push_back(group.name);
    for (std::size_t i = 0; i < 2 * ServiceClient::pageSize; ++i)
        (i < ServiceClient::pageSize ? firstPage : secondPage).push_back(sample.accounts.at(i).uname);
    for (const auto& texts : {groupNames, firstPage, secondPage, std::vector<std::string>{gbkRefusalMessage}}) {
        QStringList asLabelled, asUtf8, meant;
        for (const std::string& text : texts) {
            const std::string gbk = toGbk(text);
            asLabelled << QString::fromStdString(decodeToUtf8(gbk, Fault{}.gbkLabel));
            asUtf8 << QString::fromStdString(decodeToUtf8(gbk, "utf-8"));
            meant << QString::fromStdString(text).replace(QStringLiteral("🎮"), QStringLiteral("?"));
        }
        EXPECT_EQ(asLabelled, meant);
        EXPECT_NE(asUtf8, meant) << meant.join(' ').toStdString();
    }
}

// Settings that let the trouble show: a short time-out for the time-out cases, and body caps that
// an oversized reply can pass without sending megabytes.
void impatientAndFrugal(ServiceSettings& settings, Trouble trouble)
{
    BodyCaps& caps = settings.bodyCaps;
    for (std::size_t* cap : {&caps.groupList, &caps.accountInfo, &caps.page, &caps.avatar, &caps.unfollow})
        *cap = std::min(*cap, smallBodyLimit);
    if (trouble == Trouble::TimeOut)
        settings.totalTimeout = impatientTimeout;
}

class WindowFaults : public LoggedInWindow, public ::testing::WithParamInterface<FaultCase> {
protected:
    WindowFaults()
        : LoggedInWindow([](ServiceSettings& settings) { impatientAndFrugal(settings, GetParam().trouble); }),
          port(tavo->service.port())
    {
    }

    Exchange exchange() const { return GetParam().exchange; }

    static std::string facePath() { return "/face/" + SampleData::standard().userId + ".png"; }

    // Brings the window to where the troubled exchange is the next one the action makes.
    void arrange()
    {
        if (exchange() == Exchange::GroupList || exchange() == Exchange::AccountInfo || exchange() == Exchange::Avatar)
            return;
        logIn();
        if (exchange() == Exchange::FirstPage) {
            clickItem(groupItem(openedGroup));
            return;
        }
        open(openedGroup);
        ASSERT_EQ(window->tableWidget->rowCount(), ServiceClient::pageSize);
        if (exchange() == Exchange::Unfollow)
            tick({0, 1});
        ASSERT_TRUE(boxes->boxes.empty());
    }

    // The cookie comes from the sample, not the stand-in: a refused connection has none running.
    void act()
    {
        switch (exchange()) {
        case Exchange::GroupList:
        case Exchange::AccountInfo:
        case Exchange::Avatar: press(SampleData::standard().cookie()); break;
        case Exchange::FirstPage: click(window->pushButton_2); break;
        case Exchange::LaterPage: click(window->pushButton_6); break;
        case Exchange::Unfollow:
            boxes->answers.push_back(QMessageBox::Yes);
            click(window->pushButton);
            break;
        }
    }

    std::string pathOf(Exchange exchange) const
    {
        switch (exchange) {
        case Exchange::GroupList: return tagsPath;
        case Exchange::AccountInfo: return myInfoPath;
        case Exchange::Avatar: return facePath();
        case Exchange::FirstPage:
        case Exchange::LaterPage: return pagePath;
        case Exchange::Unfollow: return modifyPath;
        }
        return {};
    }

    // The account information naming `faceUrl` as the avatar address.
    void pointAvatarAt(const std::string& faceUrl)
    {
        Fault fault;
        fault.body = R"(__jp0({"code":0,"message":"0","ttl":1,"data":{"mid":42,"name":"演示用户Tavo","face":")" + faceUrl
                     + R"(","sign":"","level":6}}))";
        tavo->service.setFault(myInfoPath, fault);
    }

    // A stand-in on the same port that the window must not reach or must not trust.
    void restartService(bool listening, StandInService::Certificates certificates)
    {
        tavo.reset();
        if (listening)
            tavo = std::make_unique<testsupport::TestService>(SampleData::standard(), std::move(certificates), port);
    }

    void inject(Trouble trouble)
    {
        Fault fault;
        switch (trouble) {
        case Trouble::Refused:
            if (exchange() == Exchange::Avatar)
                pointAvatarAt("https://127.0.0.1:" + std::to_string(closedPort()) + "/face/42.png");
            else
                restartService(false, {});
            return;
        case Trouble::UnknownAuthority:
            if (exchange() == Exchange::Avatar) {
                rogue = std::make_unique<StandInService>(SampleData::standard(), testsupport::rogueCertificates());
                pointAvatarAt(rogue->baseUrl() + "/face/42.png");
            } else {
                restartService(true, testsupport::rogueCertificates());
            }
            return;
        case Trouble::AvatarNotHttp: pointAvatarAt("ftp://127.0.0.1/face/42.png"); return;
        case Trouble::TimeOut: fault.delay = stalling; break;
        case Trouble::DroppedMidBody: fault.dropMidBody = true; break;
        case Trouble::HtmlErrorStatus: fault.status = 500; break;
        case Trouble::NoMarkers: fault.body = replyWithoutMarkers(exchange()); break;
        case Trouble::MalformedJson: fault.body = malformedReply(exchange()); break;
        case Trouble::Oversized: fault.body = std::string(smallBodyLimit + 1, ' '); break;
        case Trouble::Gzip: fault.gzip = true; break;
        case Trouble::Gbk:
            fault.gbk = true;
            // A success says nothing the window shows: the refusal's message is shown.
            if (exchange() == Exchange::Unfollow)
                fault.body = R"({"code":-352,"message":")" + gbkRefusalMessage + R"(","ttl":1})";
            break;
        case Trouble::InvalidUtf8: fault.body = replyWithInvalidUtf8(exchange(), tavo->service.baseUrl() + facePath()); break;
        case Trouble::EmptyReply: fault.body = ""; break;
        case Trouble::NotAPicture: fault.body = "GIF89a, but no picture follows"; break;
        case Trouble::Mng:
        case Trouble::Tiff:
        case Trouble::Tga:
        case Trouble::GifBomb:
        case Trouble::GifScreenBomb:
        case Trouble::JpegBomb:
        case Trouble::WebpBomb:
        case Trouble::PngBomb:
        case Trouble::HugePngBomb:
        case Trouble::InsideBound:
        case Trouble::OverBound: fault.body = avatarPicture(trouble).toStdString(); break;
        case Trouble::TooManyRecords: fault.body = replyWithRecords(exchange(), recordBound + 1); break;
        case Trouble::RecordsAtBound: fault.body = replyWithRecords(exchange(), recordBound); break;
        }
        tavo->service.setFault(pathOf(exchange()), fault);
    }

    void heal()
    {
        rogue.reset();
        if (!tavo || GetParam().trouble == Trouble::UnknownAuthority)
            restartService(true, testsupport::trustedCertificates());
        tavo->service.clearFaults();
        boxes->boxes.clear();
    }

    // An unfollow's notice goes on to say that the first of the two ticked rows failed, and why.
    QString failureNotice(const QStringList& idsBefore, const QStringList& namesBefore) const
    {
        switch (exchange()) {
        case Exchange::GroupList:
        case Exchange::AccountInfo:
        case Exchange::Avatar: return tagsFailed;
        case Exchange::FirstPage:
        case Exchange::LaterPage: return loadFailed;
        case Exchange::Unfollow:
            return unfollowNotice(GetParam().trouble,
                                  QStringLiteral("%1（UID %2）").arg(namesBefore.value(0), idsBefore.value(0)));
        }
        return {};
    }

    // A request that never went out leaves both accounts unsent; the service's refusal blames the
    // cookie; anything else, a server error or an empty reply included, leaves the first one's
    // outcome unknown.
    static QString unfollowNotice(Trouble trouble, const QString& first)
    {
        const QString reason = QStringLiteral("原因：") + unfollowReason(trouble);
        switch (trouble) {
        case Trouble::Refused:
        case Trouble::UnknownAuthority:
            return QStringList{QStringLiteral("取消关注中断：网络连接出错"), QStringLiteral("已取关 0 个，未发送 2 个。"), reason}
                .join('\n');
        case Trouble::Gbk:
            return QStringList{unfollowFailed, QStringLiteral("已取关 0 个，未发送 1 个。"), QStringLiteral("取关失败：") + first,
                               reason}
                .join('\n');
        default:
            return QStringList{QStringLiteral("取消关注中断：没有收到完整的回复"),
                               QStringLiteral("已取关 0 个，结果未知 1 个，未发送 1 个。"), QStringLiteral("结果未知：") + first,
                               reason}
                .join('\n');
        }
    }

    static QString unfollowReason(Trouble trouble)
    {
        switch (trouble) {
        case Trouble::Refused: return QStringLiteral("无法连接到服务器");
        case Trouble::UnknownAuthority: return QStringLiteral("服务器证书来自未知的证书颁发机构");
        case Trouble::TimeOut: return QStringLiteral("请求超时，服务没有及时回复");
        case Trouble::DroppedMidBody: return QStringLiteral("连接中断，回复不完整");
        case Trouble::Oversized: return QStringLiteral("服务的回复过大");
        case Trouble::HtmlErrorStatus: return QStringLiteral("服务处理请求时出错（500）");
        case Trouble::Gbk: return QString::fromStdString(gbkRefusalMessage);
        default: return QStringLiteral("服务的回复无法识别");
        }
    }

    bool avatarShown() const { return !window->label_5->pixmap(Qt::ReturnByValue).isNull(); }

    QStringList groupNamesShown() const
    {
        QStringList names;
        for (int i = 0; i < window->treeWidget->topLevelItemCount(); ++i)
            names << window->treeWidget->topLevelItem(i)->text(0);
        return names;
    }

    // The sample's names that the troubled exchange lists, as GBK carries them: it has no emoji,
    // for which the stand-in writes "?" as such a server would.
    QStringList sampleNamesInGbk() const
    {
        QStringList names;
        if (exchange() == Exchange::GroupList) {
            for (const SampleGroup& group : tavo->service.data().groups)
                names << QString::fromStdString(group.name);
        } else {
            for (const QString& id : pageIds(gamesId, exchange() == Exchange::FirstPage ? 1 : 2))
                names << nameOf(id);
        }
        return names.replaceInStrings(QStringLiteral("🎮"), QStringLiteral("?"));
    }

    // A reply in another charset, or with a byte that is no UTF-8, shows its names as written.
    void expectNamesAsSent()
    {
        if (exchange() != Exchange::GroupList && exchange() != Exchange::FirstPage && exchange() != Exchange::LaterPage)
            return;
        const QStringList shown = exchange() == Exchange::GroupList ? groupNamesShown() : shownNames();
        if (GetParam().trouble == Trouble::Gbk)
            EXPECT_EQ(shown, sampleNamesInGbk());
        else
            EXPECT_EQ(shown, namesShownForInvalidUtf8(exchange()));
    }

    // What the action's failure table says stands after the failure.
    void expectFailureState(const QStringList& idsBefore)
    {
        const SessionState& session = window->session();
        switch (exchange()) {
        case Exchange::GroupList:
            EXPECT_EQ(window->treeWidget->topLevelItemCount(), 0);
            EXPECT_TRUE(session.tagData.empty());
            break;
        case Exchange::AccountInfo:
        case Exchange::Avatar:
            EXPECT_EQ(window->treeWidget->topLevelItemCount(), static_cast<int>(session.tagData.size()));
            EXPECT_GT(window->treeWidget->topLevelItemCount(), 0);
            EXPECT_FALSE(avatarShown());
            break;
        case Exchange::FirstPage:
            EXPECT_EQ(window->tableWidget->rowCount(), 0);
            EXPECT_FALSE(window->pushButton_6->isEnabled());
            EXPECT_EQ(session.tagid, 101);
            EXPECT_EQ(session.page, 1);
            break;
        case Exchange::LaterPage:
            EXPECT_EQ(shownIds(), idsBefore);
            EXPECT_EQ(session.page, 2);
            break;
        case Exchange::Unfollow:
            EXPECT_EQ(shownIds(), idsBefore);
            EXPECT_EQ(tickedRows(), (std::vector<int>{0, 1}));
            break;
        }
    }

    // What a healthy exchange gives; `notices` are those the action showed.
    void expectWorked(const QStringList& idsBefore)
    {
        const QStringList notices = boxes->notices();
        switch (exchange()) {
        case Exchange::GroupList:
            EXPECT_TRUE(notices.isEmpty()) << notices.join(" | ").toStdString();
            EXPECT_GT(window->treeWidget->topLevelItemCount(), 0);
            break;
        case Exchange::AccountInfo:
        case Exchange::Avatar:
            EXPECT_TRUE(notices.isEmpty()) << notices.join(" | ").toStdString();
            EXPECT_TRUE(avatarShown());
            break;
        case Exchange::FirstPage:
        case Exchange::LaterPage:
            EXPECT_TRUE(notices.isEmpty()) << notices.join(" | ").toStdString();
            EXPECT_GT(window->tableWidget->rowCount(), 0);
            EXPECT_NE(shownIds(), idsBefore);
            break;
        case Exchange::Unfollow:
            EXPECT_EQ(notices, QStringList{unfollowDone});
            EXPECT_TRUE(tickedRows().empty());
            EXPECT_FALSE(shownIds().contains(idsBefore.value(0)));
            break;
        }
    }

    std::unique_ptr<StandInService> rogue;
    const int port;
};

TEST_P(WindowFaults, ShowsTheNoticeKeepsTheStateAndRecovers)
{
    arrange();
    const QStringList idsBefore = shownIds();
    const QStringList namesBefore = shownNames();
    inject(GetParam().trouble);

    act();

    switch (GetParam().outcome) {
    case Outcome::FailureNotice:
        EXPECT_EQ(boxes->notices(), QStringList{failureNotice(idsBefore, namesBefore)});
        expectFailureState(idsBefore);
        break;
    case Outcome::Works:
        expectWorked(idsBefore);
        if (GetParam().trouble == Trouble::Gbk || GetParam().trouble == Trouble::InvalidUtf8)
            expectNamesAsSent();
        return;
    case Outcome::EmptyAvatar:
        EXPECT_TRUE(boxes->notices().isEmpty());
        EXPECT_FALSE(avatarShown());
        EXPECT_GT(window->treeWidget->topLevelItemCount(), 0);
        break;
    }

    heal();
    act();
    expectWorked(idsBefore);
}

std::vector<FaultCase> allCases()
{
    const Exchange exchanges[] = {Exchange::GroupList, Exchange::AccountInfo, Exchange::Avatar,
                                  Exchange::FirstPage, Exchange::LaterPage,   Exchange::Unfollow};
    std::vector<FaultCase> cases;
    for (const Exchange exchange : exchanges) {
        const bool isAvatar = exchange == Exchange::Avatar;
        // The account information comes from the host that has just served the group list in the
        // same press: a host that refuses or is not trusted fails the group list first.
        if (exchange != Exchange::AccountInfo) {
            cases.push_back({exchange, Trouble::Refused, Outcome::FailureNotice});
            cases.push_back({exchange, Trouble::UnknownAuthority, Outcome::FailureNotice});
        }
        for (const Trouble trouble : {Trouble::TimeOut, Trouble::DroppedMidBody, Trouble::Oversized})
            cases.push_back({exchange, trouble, Outcome::FailureNotice});
        cases.push_back({exchange, Trouble::Gzip, Outcome::Works});
        // An error page where a picture belongs decodes to no picture; elsewhere it lacks the markers,
        // and an unfollow answered with a server error may have been carried out.
        cases.push_back({exchange, Trouble::HtmlErrorStatus, isAvatar ? Outcome::EmptyAvatar : Outcome::FailureNotice});
        // A picture is bytes: no charset applies to it. The unfollow's GBK reply is a refusal, whose
        // message is shown.
        if (!isAvatar) {
            cases.push_back({exchange, Trouble::Gbk, exchange == Exchange::Unfollow ? Outcome::FailureNotice : Outcome::Works});
            cases.push_back({exchange, Trouble::NoMarkers, Outcome::FailureNotice});
            cases.push_back({exchange, Trouble::InvalidUtf8, Outcome::Works});
        }
        // The account information is cut for its avatar address only, never parsed as JSON.
        if (!isAvatar && exchange != Exchange::AccountInfo)
            cases.push_back({exchange, Trouble::MalformedJson, Outcome::FailureNotice});
    }
    // An empty success is no answer: the outcome is unknown, not a refusal.
    cases.push_back({Exchange::Unfollow, Trouble::EmptyReply, Outcome::FailureNotice});
    cases.push_back({Exchange::AccountInfo, Trouble::AvatarNotHttp, Outcome::FailureNotice});
    cases.push_back({Exchange::Avatar, Trouble::NotAPicture, Outcome::EmptyAvatar});
    // Formats other than JPEG, PNG, GIF and WebP, and pictures beyond the bound, show no avatar.
    for (const Trouble trouble : {Trouble::Mng, Trouble::Tiff, Trouble::Tga, Trouble::GifBomb, Trouble::GifScreenBomb,
                                  Trouble::JpegBomb, Trouble::WebpBomb, Trouble::PngBomb, Trouble::HugePngBomb, Trouble::OverBound})
        cases.push_back({Exchange::Avatar, trouble, Outcome::EmptyAvatar});
    cases.push_back({Exchange::Avatar, Trouble::InsideBound, Outcome::Works});
    for (const Exchange exchange : {Exchange::GroupList, Exchange::FirstPage, Exchange::LaterPage})
        cases.push_back({exchange, Trouble::TooManyRecords, Outcome::FailureNotice});
    for (const Exchange exchange : {Exchange::GroupList, Exchange::FirstPage})
        cases.push_back({exchange, Trouble::RecordsAtBound, Outcome::Works});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryExchange, WindowFaults, ::testing::ValuesIn(allCases()),
                         [](const ::testing::TestParamInfo<FaultCase>& info) {
                             return std::string(nameOf(info.param.exchange)) + "_" + nameOf(info.param.trouble);
                         });

}  // namespace
