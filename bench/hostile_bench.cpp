// The worst replies under each exchange's body cap, and some past it, through the real window
// actions. The window runs in a child process (this program, started with the reply's number), so
// that each peak resident memory is the window's alone, with that one reply. The child is started
// while the parent is small, since a child's peak counts what it shared with its parent before
// exec; then the parent makes the reply, serves it from a stand-in of its own and hands the child
// its address. The child times how long the window cannot paint: the action from the click to its
// return (fetch, cut, parse, fill, notice), then the return to the event loop (deleting replaced
// widgets, pending events, one paint). An unfollow's reply is read on the batch's thread while the
// event loop runs: there the longest stall of the event loop during the press counts instead of
// the press.
#include "App.h"
#include "FontSubstitutes.h"
#include "HighDpiScaling.h"
#include "Measure.h"
#include "PageReply.h"
#include "ServiceSettings.h"
#include "StallWatch.h"
#include "support/AvatarPictures.h"
#include "support/TestService.h"
#include "support/window_ScriptedDialogs.h"

#include <QApplication>
#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QTest>
#include <QTreeWidgetItem>

#include <nlohmann/json.hpp>

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

const std::string tagsPath = "/x/relation/tags";
const std::string myInfoPath = "/x/space/myinfo";
const std::string pagePath = "/x/relation/tag";
const std::string modifyPath = "/x/relation/modify";
const QString openedGroup = QStringLiteral("游戏区");
const BodyCaps caps;
constexpr std::size_t formerCap = 32u * 1024u * 1024u;  // one cap for every exchange, before each had its own
constexpr std::size_t capMargin = 4096;  // the reply's frame around the records

enum class Action { Confirm, OpenGroup, Unfollow };

struct HostileReply {
    const char* name;
    Action action;
    std::string path;  // empty: the avatar's
    // The body, given the stand-in's address.
    std::function<std::string(const std::string& baseUrl)> body;
    bool gzip = false;
    const char* contentType = nullptr;  // set: declared instead of the stand-in's own
};

std::string pageOf(const std::vector<std::string>& names)
{
    nlohmann::json records = nlohmann::json::array();
    for (std::size_t i = 0; i < names.size(); ++i)
        records.push_back({{"mid", 30000001 + static_cast<std::int64_t>(i)}, {"uname", names[i]}});
    return R"({"code":0,"message":"0","ttl":1,"data":)" + records.dump() + "}";
}

std::string groupsOf(const std::vector<std::string>& names)
{
    nlohmann::json records = nlohmann::json::array();
    for (std::size_t i = 0; i < names.size(); ++i)
        records.push_back({{"tagid", 200 + static_cast<std::int64_t>(i)}, {"name", names[i]}});
    return R"(__jp2({"code":0,"message":"0","ttl":1,"data":)" + records.dump() + "})";
}

// Fifty names, the first of them `odd`.
std::vector<std::string> withOddFirst(const std::string& odd)
{
    std::vector<std::string> names(50, "正常的名字");
    names.front() = odd;
    return names;
}

// A page of `count` records whose names are all `nameByte`, as long as they may be for the page to
// fill `cap`: built as text, since names of bytes that decode to nothing are no JSON until decoded.
std::string pageOfBytes(std::size_t cap, std::size_t count, char nameByte)
{
    const std::size_t recordBytes = std::string(R"({"mid":30000001,"uname":""},)").size();
    const std::string name((cap - capMargin) / count - recordBytes, nameByte);
    std::string records;
    for (std::size_t i = 0; i < count; ++i)
        records += (i ? "," : "") + std::string(R"({"mid":)") + std::to_string(30000001 + i) + R"(,"uname":")" + name + "\"}";
    return R"({"code":0,"message":"0","ttl":1,"data":[)" + records + "]}";
}

// `count` names, as long as they may be for the records to fill `cap`.
std::vector<std::string> filling(std::size_t cap, std::size_t count)
{
    const std::size_t recordOverhead = std::string(R"({"mid":30000001,"uname":""},)").size();
    return std::vector<std::string>(count, std::string((cap - capMargin) / count - recordOverhead, 'x'));
}

// The most records of at least `layoutBytes` each that fit under `cap`.
std::size_t recordsFilling(std::size_t cap, std::size_t layoutBytes)
{
    return (cap - capMargin) / layoutBytes;
}

// Made only in the child that sends them, so that no other reply's peak includes them.
std::string combiningMarks(std::size_t bytes)
{
    return "a" + QStringLiteral("\u0301").repeated(static_cast<int>(bytes / 2)).toStdString();
}

std::string longName(std::size_t bytes)
{
    return QStringLiteral("长").repeated(static_cast<int>(bytes / 3)).toStdString();
}

// The stand-in's own records, as many as fill the page cap.
std::string pageFillingTheCap()
{
    const std::size_t perRecord = pageReply(5000).size() / 5000 + 1;
    return pageReply(recordsFilling(caps.page, perRecord));
}

// The account information with `filler` before the avatar's address, which the cut must walk past.
std::string accountInfoWith(const std::string& filler, const std::string& baseUrl)
{
    return R"(__jp0({"code":0,"message":"0","ttl":1,"data":{"sign":")" + filler + R"(","face":")" + baseUrl + "/face/"
           + SampleData::standard().userId + R"(.png","name":"演示用户Tavo","level":6}}))";
}

std::string picture(const QByteArray& bytes)
{
    return bytes.toStdString();
}

// A 4096 x 4096 picture of noise, the largest decoded, in `format` at the best quality that fits
// the avatar cap: the most work a picture under the cap gives its decoder.
std::string noiseAtTheCap(const char* format)
{
    QImage image(4096, 4096, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = random.generate() | 0xFF000000u;
    }
    QByteArray best;
    for (const int quality : {1, 5, 10, 20, 30, 40, 50, 60, 70, 80, 90}) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, format);
        writer.setQuality(quality);
        if (!writer.write(image))
            throw std::runtime_error(std::string("cannot write ") + format);
        if (static_cast<std::size_t>(bytes.size()) > caps.avatar)
            break;
        best = bytes;
    }
    if (best.isEmpty())
        throw std::runtime_error(std::string("no quality of ") + format + " fits the avatar cap");
    return best.toStdString();
}

using Body = std::function<std::string(const std::string&)>;

// A body that does not depend on the stand-in's address.
Body fixed(std::function<std::string()> make)
{
    return [make = std::move(make)](const std::string&) { return make(); };
}

const std::vector<HostileReply>& replies()
{
    using namespace avatarpictures;
    static const std::vector<HostileReply> all = {
        {"healthy page of 50", Action::OpenGroup, pagePath, fixed([] { return pageReply(50); })},
        {"page of 100,000 records", Action::OpenGroup, pagePath,
         fixed([] { return pageOf(std::vector<std::string>(100000, "名字")); })},
        {"page at the cap, stand-in records", Action::OpenGroup, pagePath, fixed(pageFillingTheCap)},
        {"page at the cap, tiny records", Action::OpenGroup, pagePath,
         fixed([] { return pageOf(filling(caps.page, recordsFilling(caps.page, 32))); })},
        {"page at the cap, 1,000 long names", Action::OpenGroup, pagePath, fixed([] { return pageOf(filling(caps.page, 1000)); })},
        {"page at the cap, undecodable names, gbk", Action::OpenGroup, pagePath,
         fixed([] { return pageOfBytes(caps.page, 1000, '\xFF'); }), false, "application/json; charset=gbk"},
        {"page, 1.6 MB combining name", Action::OpenGroup, pagePath,
         fixed([] { return pageOf(withOddFirst(combiningMarks(1600000))); })},
        {"page, one name filling the cap", Action::OpenGroup, pagePath,
         fixed([] { return pageOf(withOddFirst(longName(caps.page - capMargin))); })},
        {"page of 32 MiB, 1,000 long names", Action::OpenGroup, pagePath, fixed([] { return pageOf(filling(formerCap, 1000)); })},
        {"healthy group list", Action::Confirm, tagsPath, fixed([] { return groupsOf({"游戏区", "学习区"}); })},
        {"groups: 100,000", Action::Confirm, tagsPath, fixed([] { return groupsOf(std::vector<std::string>(100000, "分组")); })},
        {"groups at the cap, 1,000 long names", Action::Confirm, tagsPath,
         fixed([] { return groupsOf(filling(caps.groupList, 1000)); })},
        {"groups: combining name at the cap", Action::Confirm, tagsPath,
         fixed([] { return groupsOf(withOddFirst(combiningMarks(caps.groupList - capMargin))); })},
        {"groups: one name filling the cap", Action::Confirm, tagsPath,
         fixed([] { return groupsOf(withOddFirst(longName(caps.groupList - capMargin))); })},
        {"account information at the cap", Action::Confirm, myInfoPath,
         [](const std::string& baseUrl) { return accountInfoWith(std::string(caps.accountInfo - capMargin, 'x'), baseUrl); }},
        {"avatar GIF 16000x16000", Action::Confirm, {}, fixed([] { return picture(gifDeclaring({16000, 16000}, {16000, 16000})); })},
        {"avatar GIF screen 65000x2048", Action::Confirm, {}, fixed([] { return picture(gifDeclaring({65000, 2048}, {1, 1})); })},
        {"avatar JPEG 20000x20000", Action::Confirm, {}, fixed([] { return picture(jpegDeclaring({20000, 20000})); })},
        {"avatar WebP 16383x16383", Action::Confirm, {}, fixed([] { return picture(webpDeclaring({16383, 16383})); })},
        {"avatar PNG 30000x30000", Action::Confirm, {}, fixed([] { return picture(pngDeclaring({30000, 30000})); })},
        {"avatar PNG 60000x60000", Action::Confirm, {}, fixed([] { return picture(pngDeclaring({60000, 60000})); })},
        {"avatar PNG 4096x4096 (shown)", Action::Confirm, {}, fixed([] { return picture(written("png", {4096, 4096})); })},
        {"avatar JPEG 4096x4096 (shown)", Action::Confirm, {}, fixed([] { return picture(written("jpeg", {4096, 4096})); })},
        {"avatar WebP 4096x4096 (shown)", Action::Confirm, {}, fixed([] { return picture(written("webp", {4096, 4096})); })},
        {"avatar JPEG of noise at the cap", Action::Confirm, {}, fixed([] { return noiseAtTheCap("jpeg"); })},
        {"avatar WebP of noise at the cap", Action::Confirm, {}, fixed([] { return noiseAtTheCap("webp"); })},
        {"unfollow: 2xx, 32 MiB of [ gzip", Action::Unfollow, modifyPath, fixed([] { return std::string(formerCap, '['); }), true},
        {"unfollow: 2xx, [ up to the cap", Action::Unfollow, modifyPath, fixed([] { return std::string(caps.unfollow, '['); })},
    };
    return all;
}

template <typename Work>
double timedMs(Work&& work)
{
    const double start = wallSeconds();
    work();
    return (wallSeconds() - start) * 1e3;
}

// The path on which the stand-in sends the reply.
std::string replyPath(const HostileReply& reply)
{
    return reply.path.empty() ? "/face/" + SampleData::standard().userId + ".png" : reply.path;
}

// Runs the reply, which the stand-in whose address comes on the standard input sends, through the
// window and prints: action ms, settle ms, frozen ms, the UI thread's CPU ms over action and
// settle, the first line of the first notice.
int runChild(const HostileReply& reply)
{
    int argc = 1;
    char name[] = "bench_hostile";
    char* argv[] = {name, nullptr};
    enableHighDpiScaling();
    QApplication app(argc, argv);
    installFontSubstitutes();

    std::string baseUrl;
    if (!std::getline(std::cin, baseUrl))
        throw std::runtime_error("no stand-in address on the standard input");
    auto dialogs = std::make_unique<ScriptedDialogs>();
    ScriptedDialogs& boxes = *dialogs;
    Main window(testsupport::settingsFor(baseUrl), std::move(dialogs));
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        throw std::runtime_error("the window was never exposed");
    window.lineEdit->setText(QString::fromStdString(SampleData::standard().cookie()));
    if (reply.action != Action::Confirm) {
        window.getTags();
        const QList<QTreeWidgetItem*> items = window.treeWidget->findItems(openedGroup, Qt::MatchExactly);
        if (items.isEmpty())
            throw std::runtime_error("the group list lacks the benchmark's group");
        window.treeWidget->setCurrentItem(items.front());
    }
    if (reply.action == Action::Unfollow) {
        window.getUPs();
        window.allCheck();
        boxes.answers.push_back(QMessageBox::Yes);
    }
    QCoreApplication::processEvents();

    QPushButton* button = reply.action == Action::Confirm     ? window.pushButton_3
                          : reply.action == Action::OpenGroup ? window.pushButton_2
                                                              : window.pushButton;
    StallWatch stalls;
    const double cpuBefore = threadCpuSeconds();
    stalls.start();
    const double action = timedMs([&] { QTest::mouseClick(button, Qt::LeftButton); });
    const double longestStall = stalls.stop();
    const double settle = timedMs([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        window.repaint();
    });
    const double cpu = (threadCpuSeconds() - cpuBefore) * 1e3;
    const double frozen = (reply.action == Action::Unfollow ? longestStall : action) + settle;
    const QStringList notices = boxes.notices();
    const QString notice = notices.isEmpty() ? QStringLiteral("none") : notices.front().section('\n', 0, 0);
    std::printf("%.1f %.1f %.1f %.1f %s\n", action, settle, frozen, cpu, notice.toStdString().c_str());
    return 0;
}

struct ChildResult {
    std::string line;
    double peakMb = 0;
};

// Starts the child for reply `index`, then calls `serve`, which starts the stand-in sending that
// reply and gives its address.
ChildResult runInChild(std::size_t index, const std::function<std::string()>& serve)
{
    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        throw std::runtime_error("cannot find this executable");
    self[length] = '\0';
    int out[2];
    int in[2];
    if (pipe(out) != 0 || pipe(in) != 0)
        throw std::runtime_error("pipe failed");
    malloc_trim(0);  // hand the previous reply's memory back before the child shares the rest
    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        close(out[0]);
        close(in[1]);
        dup2(out[1], STDOUT_FILENO);
        dup2(in[0], STDIN_FILENO);
        const std::string argument = std::to_string(index);
        execl(self, self, argument.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    close(in[0]);
    const std::string address = serve() + "\n";
    const bool handed = write(in[1], address.data(), address.size()) == static_cast<ssize_t>(address.size());
    close(in[1]);
    if (!handed)
        throw std::runtime_error("cannot hand the child the stand-in's address");
    ChildResult result;
    char buffer[512];
    ssize_t got = 0;
    while ((got = read(out[0], buffer, sizeof buffer)) > 0)
        result.line.append(buffer, static_cast<std::size_t>(got));
    close(out[0]);
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("the child for reply " + std::to_string(index) + " failed");
    result.peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
    return result;
}

void runAll()
{
    std::printf("\n== Hostile replies through the window (one process each; ms, MB) ==\n");
    std::printf("%-36s %10s %9s %9s %9s %8s %8s  %s\n", "reply", "bytes", "action", "settle", "frozen", "UI CPU", "peak",
                "notice");
    for (std::size_t i = 0; i < replies().size(); ++i) {
        std::optional<testsupport::TestService> tavo;
        std::size_t bytes = 0;
        const ChildResult child = runInChild(i, [&] {
            tavo.emplace();
            Fault fault;
            fault.body = replies()[i].body(tavo->service.baseUrl());
            fault.gzip = replies()[i].gzip;
            if (replies()[i].contentType)
                fault.contentType = replies()[i].contentType;
            bytes = fault.body->size();
            tavo->service.setFault(replyPath(replies()[i]), std::move(fault));
            return tavo->service.baseUrl();
        });
        double action = 0, settle = 0, frozen = 0, cpu = 0;
        char notice[256] = {};
        if (std::sscanf(child.line.c_str(), "%lf %lf %lf %lf %255[^\n]", &action, &settle, &frozen, &cpu, notice) != 5)
            throw std::runtime_error("unexpected child output: " + child.line);
        std::printf("%-36s %10zu %9.1f %9.1f %9.1f %8.1f %8.1f  %s\n", replies()[i].name, bytes, action, settle, frozen,
                    cpu, child.peakMb, notice);
        std::fflush(stdout);
    }
    std::printf("action: from the click to the action's return (fetch, cut, parse, fill, notice);\n"
                "settle: back in the event loop, replaced widgets deleted, pending events, one paint;\n"
                "frozen: the two together; for an unfollow, whose reply the batch's thread reads while the\n"
                "event loop runs, the longest stall of the event loop during the press and the settle.\n"
                "UI CPU: the UI thread's CPU time over action and settle, which a loaded machine does not\n"
                "stretch as it stretches the wall times. bytes: as sent before any gzip.\n"
                "peak: the window process's peak resident memory.\n");
}

}  // namespace

int main(int argc, char* argv[])
try {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc > 1)
        return runChild(replies().at(static_cast<std::size_t>(std::atoi(argv[1]))));
    runAll();
    return 0;
} catch (const std::exception& e) {
    std::fprintf(stderr, "bench_hostile: %s\n", e.what());
    return 1;
}
