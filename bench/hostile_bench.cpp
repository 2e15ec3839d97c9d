// The worst replies under the 32 MiB body cap, through the real window actions. Each reply runs
// in a child process of its own (this program, started with the reply's number), so that each
// peak resident memory is that reply's alone. The child times how long the window cannot paint:
// the action from the click to its return (fetch, cut, parse, fill, notice), then the return to
// the event loop (deleting replaced widgets, pending events, one paint). The replies are made by
// the parent and handed over in a file. The stand-in runs in the child and holds the reply while
// it sends it, so the peak is an upper bound for the tool.
#include "App.h"
#include "FontSubstitutes.h"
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

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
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

std::string readAll(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + file);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs one reply, read from `bodyFile`, through the window and prints: bytes, action ms, settle
// ms, first notice.
int runChild(const HostileReply& reply, const std::string& bodyFile)
{
    int argc = 1;
    char name[] = "bench_hostile";
    char* argv[] = {name, nullptr};
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication app(argc, argv);
    installFontSubstitutes();

    testsupport::TestService tavo;
    auto dialogs = std::make_unique<ScriptedDialogs>();
    ScriptedDialogs& boxes = *dialogs;
    Main window(tavo.settings(), std::move(dialogs));
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        throw std::runtime_error("the window was never exposed");
    window.lineEdit->setText(QString::fromStdString(tavo.cookie()));
    if (reply.action == Action::OpenGroup) {
        window.getTags();
        const QList<QTreeWidgetItem*> items = window.treeWidget->findItems(openedGroup, Qt::MatchExactly);
        if (items.isEmpty())
            throw std::runtime_error("the group list lacks the benchmark's group");
        window.treeWidget->setCurrentItem(items.front());
    }
    const std::string path = reply.path.empty() ? "/face/" + tavo.service.data().userId + ".png" : reply.path;
    Fault fault;
    fault.body = readAll(bodyFile);
    const std::size_t bytes = fault.body->size();
    tavo.service.setFault(path, std::move(fault));
    QCoreApplication::processEvents();

    QPushButton* button = reply.action == Action::Confirm ? window.pushButton_3 : window.pushButton_2;
    const double action = timedMs([&] { QTest::mouseClick(button, Qt::LeftButton); });
    const double settle = timedMs([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        window.repaint();
    });
    const QStringList notices = boxes.notices();
    std::printf("%zu %.1f %.1f %s\n", bytes, action, settle,
                notices.isEmpty() ? "none" : notices.front().toStdString().c_str());
    return 0;
}

struct ChildResult {
    std::string line;
    double peakMb = 0;
};

ChildResult runInChild(std::size_t index, const std::string& bodyFile)
{
    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        throw std::runtime_error("cannot find this executable");
    self[length] = '\0';
    int out[2];
    if (pipe(out) != 0)
        throw std::runtime_error("pipe failed");
    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        close(out[0]);
        dup2(out[1], STDOUT_FILENO);
        const std::string argument = std::to_string(index);
        execl(self, self, argument.c_str(), bodyFile.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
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
    char bodyFile[] = "/tmp/bench_hostile_XXXXXX";
    const int fd = mkstemp(bodyFile);
    if (fd < 0)
        throw std::runtime_error("cannot make a scratch file");
    close(fd);
    for (std::size_t i = 0; i < replies().size(); ++i) {
        std::ofstream(bodyFile, std::ios::binary | std::ios::trunc) << replies()[i].body();
        const ChildResult child = runInChild(i, bodyFile);
        std::size_t bytes = 0;
        double action = 0, settle = 0;
        char notice[256] = {};
        if (std::sscanf(child.line.c_str(), "%zu %lf %lf %255[^\n]", &bytes, &action, &settle, notice) != 4)
            throw std::runtime_error("unexpected child output: " + child.line);
        std::printf("%-32s %10zu %9.1f %9.1f %9.1f %8.1f  %s\n", replies()[i].name, bytes, action, settle,
                    action + settle, child.peakMb, notice);
        std::fflush(stdout);
    }
    unlink(bodyFile);
    std::printf("action: from the click to the action's return (fetch, cut, parse, fill, notice);\n"
                "settle: back in the event loop, replaced widgets deleted, pending events, one paint;\n"
                "frozen: the two together. peak: the child's peak resident memory, stand-in included.\n");
}

}  // namespace

int main(int argc, char* argv[])
try {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc > 2)
        return runChild(replies().at(static_cast<std::size_t>(std::atoi(argv[1]))), argv[2]);
    runAll();
    return 0;
} catch (const std::exception& e) {
    std::fprintf(stderr, "bench_hostile: %s\n", e.what());
    return 1;
}
