// The worst replies under the 32 MiB body cap, through the real window actions. The window runs
// in a child process (this program, started with the reply's number), so that each peak resident
// memory is the window's alone, with that one reply. The child is started while the parent is
// small, since a child's peak counts what it shared with its parent before exec; then the parent
// makes the reply, serves it from a stand-in of its own and hands the child its address. The child times how long the window
// cannot paint: the action from the click to its return (fetch, cut, parse, fill, notice), then
// the return to the event loop (deleting replaced widgets, pending events, one paint).
#include "App.h"
#include "FontSubstitutes.h"
#include "HighDpiScaling.h"
#include "Measure.h"
#include "PageReply.h"
#include "support/AvatarPictures.h"
#include "support/TestService.h"
#include "support/window_ScriptedDialogs.h"

#include <QApplication>
#include <QCoreApplication>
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
const std::string pagePath = "/x/relation/tag";
const QString openedGroup = QStringLiteral("游戏区");
constexpr std::size_t bodyCap = 32u * 1024u * 1024u;
constexpr std::size_t capMargin = 4096;  // the reply's frame around the records

enum class Action { Confirm, OpenGroup };

struct HostileReply {
    const char* name;
    Action action;
    std::string path;  // empty: the avatar's
    std::function<std::string()> body;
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

// `count` names, as long as they may be for the records to fill the body cap.
std::vector<std::string> filling(std::size_t count)
{
    const std::size_t recordOverhead = std::string(R"({"mid":30000001,"uname":""},)").size();
    return std::vector<std::string>(count, std::string((bodyCap - capMargin) / count - recordOverhead, 'x'));
}

// Made only in the child that sends them, so that no other reply's peak includes them.
std::string combiningMarks()
{
    return "a" + QStringLiteral("\u0301").repeated(800000).toStdString();  // 1.6 MB
}

std::string twoMillionCharacters()
{
    return QStringLiteral("长").repeated(2000000).toStdString();  // 6 MB
}

std::string picture(const QByteArray& bytes)
{
    return bytes.toStdString();
}

const std::vector<HostileReply>& replies()
{
    using namespace avatarpictures;
    static const std::vector<HostileReply> all = {
        {"healthy page of 50", Action::OpenGroup, pagePath, [] { return pageReply(50); }},
        {"page of 100,000 records", Action::OpenGroup, pagePath,
         [] { return pageOf(std::vector<std::string>(100000, "名字")); }},
        {"page of 100,000 full records", Action::OpenGroup, pagePath, [] { return pageReply(100000); }},
        {"page of 32 MiB, 1.1M records", Action::OpenGroup, pagePath, [] { return pageOf(filling(1100000)); }},
        {"page of 32 MiB, 1,000 long names", Action::OpenGroup, pagePath, [] { return pageOf(filling(1000)); }},
        {"page, 1.6 MB combining name", Action::OpenGroup, pagePath, [] { return pageOf(withOddFirst(combiningMarks())); }},
        {"page, 2,000,000-char name", Action::OpenGroup, pagePath,
         [] { return pageOf(withOddFirst(twoMillionCharacters())); }},
        {"healthy group list", Action::Confirm, tagsPath, [] { return groupsOf({"游戏区", "学习区"}); }},
        {"groups: 100,000", Action::Confirm, tagsPath, [] { return groupsOf(std::vector<std::string>(100000, "分组")); }},
        {"groups: 1.6 MB combining name", Action::Confirm, tagsPath, [] { return groupsOf(withOddFirst(combiningMarks())); }},
        {"groups: 2,000,000-char name", Action::Confirm, tagsPath,
         [] { return groupsOf(withOddFirst(twoMillionCharacters())); }},
        {"avatar GIF 16000x16000", Action::Confirm, {}, [] { return picture(gifDeclaring({16000, 16000}, {16000, 16000})); }},
        {"avatar GIF screen 65000x2048", Action::Confirm, {}, [] { return picture(gifDeclaring({65000, 2048}, {1, 1})); }},
        {"avatar JPEG 20000x20000", Action::Confirm, {}, [] { return picture(jpegDeclaring({20000, 20000})); }},
        {"avatar WebP 16383x16383", Action::Confirm, {}, [] { return picture(webpDeclaring({16383, 16383})); }},
        {"avatar PNG 30000x30000", Action::Confirm, {}, [] { return picture(pngDeclaring({30000, 30000})); }},
        {"avatar PNG 60000x60000", Action::Confirm, {}, [] { return picture(pngDeclaring({60000, 60000})); }},
        {"avatar PNG 4096x4096 (shown)", Action::Confirm, {}, [] { return picture(written("png", {4096, 4096})); }},
        {"avatar JPEG 4096x4096 (shown)", Action::Confirm, {}, [] { return picture(written("jpeg", {4096, 4096})); }},
        {"avatar WebP 4096x4096 (shown)", Action::Confirm, {}, [] { return picture(written("webp", {4096, 4096})); }},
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
// window and prints: action ms, settle ms, first notice.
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
    if (reply.action == Action::OpenGroup) {
        window.getTags();
        const QList<QTreeWidgetItem*> items = window.treeWidget->findItems(openedGroup, Qt::MatchExactly);
        if (items.isEmpty())
            throw std::runtime_error("the group list lacks the benchmark's group");
        window.treeWidget->setCurrentItem(items.front());
    }
    QCoreApplication::processEvents();

    QPushButton* button = reply.action == Action::Confirm ? window.pushButton_3 : window.pushButton_2;
    const double action = timedMs([&] { QTest::mouseClick(button, Qt::LeftButton); });
    const double settle = timedMs([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        window.repaint();
    });
    const QStringList notices = boxes.notices();
    std::printf("%.1f %.1f %s\n", action, settle,
                notices.isEmpty() ? "none" : notices.front().toStdString().c_str());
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
    std::printf("%-32s %10s %9s %9s %9s %8s  %s\n", "reply", "bytes", "action", "settle", "frozen", "peak", "notice");
    for (std::size_t i = 0; i < replies().size(); ++i) {
        std::optional<testsupport::TestService> tavo;
        std::size_t bytes = 0;
        const ChildResult child = runInChild(i, [&] {
            Fault fault;
            fault.body = replies()[i].body();
            bytes = fault.body->size();
            tavo.emplace();
            tavo->service.setFault(replyPath(replies()[i]), std::move(fault));
            return tavo->service.baseUrl();
        });
        double action = 0, settle = 0;
        char notice[256] = {};
        if (std::sscanf(child.line.c_str(), "%lf %lf %255[^\n]", &action, &settle, notice) != 3)
            throw std::runtime_error("unexpected child output: " + child.line);
        std::printf("%-32s %10zu %9.1f %9.1f %9.1f %8.1f  %s\n", replies()[i].name, bytes, action, settle,
                    action + settle, child.peakMb, notice);
        std::fflush(stdout);
    }
    std::printf("action: from the click to the action's return (fetch, cut, parse, fill, notice);\n"
                "settle: back in the event loop, replaced widgets deleted, pending events, one paint;\n"
                "frozen: the two together. peak: the window process's peak resident memory.\n");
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
