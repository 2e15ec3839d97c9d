// The batch: the real Main::unFollow on 50 ticked rows, the question answered Yes through the
// scripted dialogs, side by side with the same 50 unfollow POSTs sent by a bare libcurl loop.
// unFollow ends by reloading page 1 of the group; the bare side sends that page request too,
// but does not cut, parse or show it, which the tool side does.
// Every repetition runs against a fresh stand-in, so each side unfollows the same 50 accounts.
// The batch runs on a thread of its own, so CPU is the whole process's on both sides: the
// client's threads and the stand-in's.
#include "App.h"
#include "BareExchange.h"
#include "FontSubstitutes.h"
#include "HighDpiScaling.h"
#include "Measure.h"
#include "support/TestService.h"
#include "support/window_ScriptedDialogs.h"

#include <QApplication>
#include <QTest>
#include <QTreeWidgetItem>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int defaultRepetitions = 7;
const QString groupName = QStringLiteral("游戏区");  // 120 accounts: a full first page
constexpr std::int64_t groupId = 101;
constexpr std::size_t groupSize = 120;
const QString doneNotice = QStringLiteral("一键取消关注成功！");
// Only these request headers are carried over to the bare side; libcurl supplies its own for the
// rest.
const std::vector<std::string> replayedHeaders = {"cookie", "user-agent", "referer"};

struct Timing {
    double wall = 0;
    double cpu = 0;
};

struct Side {
    const char* name;
    std::vector<double> wall;
    std::vector<double> cpu;

    void add(const Timing& t)
    {
        wall.push_back(t.wall);
        cpu.push_back(t.cpu);
    }
};

// The work must be complete when the call returns, as nothing that happens later is counted.
template <typename Work>
Timing timed(Work&& work)
{
    const double wall0 = wallSeconds();
    const double cpu0 = processCpuSeconds();
    work();
    return {wallSeconds() - wall0, processCpuSeconds() - cpu0};
}

void requireGroupShrunkBy(const StandInService& service, std::size_t unfollowed)
{
    for (const SampleGroup& group : service.data().groups)
        if (group.tagid == groupId && group.members.size() == groupSize - unfollowed)
            return;
    throw std::runtime_error("the stand-in did not unfollow the batch");
}

// One press of "一键取关" on a first page of 50 ticked rows. Returns the requests it sent.
std::vector<RecordedRequest> toolBatch(const std::string& trustFile, Side& side)
{
    // Declared before the window, so that the service is still there while the window is being
    // destroyed.
    testsupport::TestService tavo;
    ServiceSettings settings = tavo.settings();
    settings.extraCaFile = trustFile;
    auto scripted = std::make_unique<ScriptedDialogs>();
    // The window takes ownership of the dialogs, so a reference is kept for queueing the answer
    // and reading the notices.
    ScriptedDialogs& dialogs = *scripted;
    Main window(settings, std::move(scripted));
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        throw std::runtime_error("the window was never exposed");

    window.lineEdit->setText(QString::fromStdString(tavo.cookie()));
    window.getTags();
    const QList<QTreeWidgetItem*> items = window.treeWidget->findItems(groupName, Qt::MatchExactly);
    if (items.isEmpty())
        throw std::runtime_error("the group list lacks the benchmark's group");
    // getUPs comes after the selection because it loads the group that is current in the tree.
    window.treeWidget->setCurrentItem(items.front());
    window.getUPs();
    // Read before the batch, because unFollow reloads the page and the table then shows other
    // accounts.
    const int rows = window.tableWidget->rowCount();
    window.allCheck();
    // The answer has to be queued before unFollow asks its question.
    dialogs.answers.push_back(QMessageBox::Yes);
    // Drops the requests of the set-up, so that the list returned below holds the batch's own
    // alone.
    tavo.service.clearRequests();

    side.add(timed([&] { window.unFollow(); }));

    // The last notice is checked, so a run that was refused or broke off cannot enter the figures
    // as a fast one.
    if (dialogs.notices().isEmpty() || dialogs.notices().back() != doneNotice)
        throw std::runtime_error("unFollow did not end in its success notice");
    requireGroupShrunkBy(tavo.service, static_cast<std::size_t>(rows));
    return tavo.service.requests();
}

BareRequest replayOf(const RecordedRequest& recorded, const std::string& baseUrl)
{
    BareRequest request;
    request.url = baseUrl + recorded.path + (recorded.query.empty() ? "" : "?" + recorded.query);
    for (const std::string& name : replayedHeaders)
        if (recorded.hasHeader(name))
            request.headers.push_back(name + ": " + recorded.header(name));
    // A set body is what makes the bare exchange a POST, so other methods leave it unset.
    if (recorded.method == "POST")
        request.formBody = recorded.body;
    return request;
}

void bareBatch(const std::vector<RecordedRequest>& recorded, const std::string& caFile, std::size_t posts, Side& side)
{
    testsupport::TestService tavo;
    std::vector<BareRequest> requests;
    // The requests are built ahead of the clock, so that only the exchanges are timed.
    for (const RecordedRequest& r : recorded)
        requests.push_back(replayOf(r, tavo.service.baseUrl()));
    side.add(timed([&] {
        // The recorded order is kept, one exchange after the other, and the replies are discarded.
        for (const BareRequest& request : requests)
            bareExchange(request, caFile);
    }));
    // One POST is taken as one account, so the number of POSTs is how far the group must have
    // shrunk.
    requireGroupShrunkBy(tavo.service, posts);
}

std::size_t postCount(const std::vector<RecordedRequest>& requests)
{
    std::size_t posts = 0;
    for (const RecordedRequest& r : requests)
        posts += r.method == "POST" ? 1 : 0;
    return posts;
}

}  // namespace

// The handler belongs to the whole function, so a failed check in any run ends the benchmark with
// status 1 and no table is printed from partial figures.
int main(int argc, char* argv[])
try {
    // The platform has to be chosen before the application object exists. A value already set in
    // the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    enableHighDpiScaling();
    QApplication app(argc, argv);
    installFontSubstitutes();
    // Text that is not a number gives 0 and so ends in the usage message.
    const int repetitions = argc > 1 ? std::atoi(argv[1]) : defaultRepetitions;
    if (repetitions < 1) {
        std::fprintf(stderr, "usage: %s [repetitions]\n", argv[0]);
        return 2;
    }

    const std::string trustFile = TAVO_BENCH_TRUST_FILE;
    const std::string testAuthority = testsupport::certificateFile("ca.pem");
    Side warmUp{"warm-up", {}, {}};
    // This first run supplies the requests that both bare sides replay. Its timing goes to a side
    // of its own that is not reported, which keeps first-run costs out of the medians.
    const std::vector<RecordedRequest> recorded = toolBatch(trustFile, warmUp);
    const std::size_t posts = postCount(recorded);

    // The order matches the runs below, and the ratios at the end rely on it: 0 is the tool, 1 the
    // bare side with the same trust file, 2 the one with the test authority alone.
    std::vector<Side> sides = {{"unFollow (tool)", {}, {}},
                               {"bare libcurl, system+test CA file", {}, {}},
                               {"bare libcurl, test CA file alone", {}, {}}};
    const std::vector<std::function<void()>> runs = {
        [&] { toolBatch(trustFile, sides[0]); },
        [&] { bareBatch(recorded, trustFile, posts, sides[1]); },
        [&] { bareBatch(recorded, testAuthority, posts, sides[2]); },
    };
    // The starting side moves on with each repetition: 0 1 2, then 1 2 0, then 2 0 1. Each side
    // still runs once per repetition, but none always follows the same point of a round, which
    // spreads slow drifts of the machine.
    for (int rep = 0; rep < repetitions; ++rep)
        for (std::size_t i = 0; i < runs.size(); ++i)
            runs[(i + static_cast<std::size_t>(rep)) % runs.size()]();

    std::printf("\n== The batch: %d repetitions per side, interleaved, fresh stand-in each, medians ==\n", repetitions);
    // What is not a POST is counted as the reload: 51 recorded requests with 50 POSTs leave 1.
    std::printf("requests per batch: %zu unfollow POSTs + %zu page reload GET (sent by both sides; the tool also\n"
                "cuts, parses and shows the reloaded page of 50 rows)\n",
                posts, recorded.size() - posts);
    std::printf("%-36s %10s %16s\n", "side", "wall ms", "process CPU ms");
    for (const Side& side : sides)
        std::printf("%-36s %10.1f %16.1f\n", side.name, median(side.wall) * 1e3, median(side.cpu) * 1e3);
    // Each ratio divides medians taken separately per side, not paired runs; below 1 the tool was
    // the faster.
    std::printf("ratio tool / bare (same file):     wall %.2f  CPU %.2f   (goal: wall <= 1.10)\n",
                median(sides[0].wall) / median(sides[1].wall), median(sides[0].cpu) / median(sides[1].cpu));
    std::printf("ratio tool / bare (test CA alone): wall %.2f  CPU %.2f\n",
                median(sides[0].wall) / median(sides[2].wall), median(sides[0].cpu) / median(sides[2].cpu));
    return 0;
}
catch (const std::exception& e) {
    std::fprintf(stderr, "batch benchmark failed: %s\n", e.what());
    return 1;
}
