// fillPage with 50 rows, and with 1,000 rows, the most a page reply may hold, from a misbehaving
// service that ignores the page size. fillPage runs inside getUPs, so each iteration times getUPs
// and, right beside it, the same fetch, cut and parse without the window; the difference is the
// fill. After each fill the window goes back to its events as the running tool would: the boxes
// of the replaced page are destroyed, pending events handled, the window painted. At the end of a
// run it scrolls to the last row and ticks every row. Together these say whether the window stays
// usable.
#include "App.h"
#include "Cutting.h"
#include "FontSubstitutes.h"
#include "HighDpiScaling.h"
#include "Measure.h"
#include "MedianReporter.h"
#include "PageReply.h"
#include "UpRow.h"
#include "support/TestService.h"
#include "support/window_ScriptedDialogs.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QTest>
#include <QTreeWidgetItem>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

const QString groupName = QStringLiteral("游戏区");
constexpr std::int64_t groupId = 101;
const std::string pagePath = "/x/relation/tag";
constexpr int repetitions = 5;

template <typename Work>
double timed(Work&& work)
{
    const double start = wallSeconds();
    work();
    return wallSeconds() - start;
}

// A window on a fresh stand-in with the group's first page on show, ready for getUPs again.
struct Rig {
    explicit Rig(std::size_t rows)
    {
        if (rows != static_cast<std::size_t>(ServiceClient::pageSize)) {
            Fault oversized;
            oversized.body = pageReply(rows);
            tavo.service.setFault(pagePath, oversized);
        }
        window = std::make_unique<Main>(tavo.settings(), std::make_unique<ScriptedDialogs>());
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            throw std::runtime_error("the window was never exposed");
        window->lineEdit->setText(QString::fromStdString(cookie));
        window->getTags();
        const QList<QTreeWidgetItem*> items = window->treeWidget->findItems(groupName, Qt::MatchExactly);
        if (items.isEmpty())
            throw std::runtime_error("the group list lacks the benchmark's group");
        window->treeWidget->setCurrentItem(items.front());
    }

    // What getUPs does besides filling the table.
    std::vector<UpRow> loadRows() const
    {
        const std::string reply = loader.fetchTagPage(cookie, userid, groupId, 1);
        std::vector<UpRow> rows;
        for (const Record& record : parseRecordArray(extractReplyBetween(reply, firstPageFirst, firstPageSecond)))
            rows.push_back(UpRow::fromRecord(record));
        return rows;
    }

    // Returns to the event loop after a change to the window, as the running tool would: the boxes
    // of a replaced page are destroyed, pending events (the table's delayed layout among them)
    // are handled, and the window is painted.
    struct Settling {
        double deletes = 0;
        double events = 0;
        double paint = 0;
    };
    Settling settle() const
    {
        Settling s;
        s.deletes = timed([] { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); });
        s.events = timed([] { QCoreApplication::processEvents(); });
        s.paint = timed([this] { window->repaint(); });
        return s;
    }

    testsupport::TestService tavo;
    const std::string cookie = tavo.cookie();
    const std::string userid = tavo.service.data().userId;
    ServiceClient loader{tavo.settings()};
    std::unique_ptr<Main> window;
};

double totalMs(const Rig::Settling& s)
{
    return (s.deletes + s.events + s.paint) * 1e3;
}

void BM_FillPage(benchmark::State& state)
{
    const auto rows = static_cast<std::size_t>(state.range(0));
    Rig rig(rows);
    const double firstGetUPs = timed([&] { rig.window->getUPs(); });
    const Rig::Settling first = rig.settle();
    double getUPs = 0, load = 0;
    Rig::Settling sum;
    for (auto _ : state) {
        double get = 0, only = 0;
        // Alternate which goes first, so neither always meets a warmer cache.
        if (state.iterations() % 2 == 0) {
            get = timed([&] { rig.window->getUPs(); });
            only = timed([&] { benchmark::DoNotOptimize(rig.loadRows().data()); });
        } else {
            only = timed([&] { benchmark::DoNotOptimize(rig.loadRows().data()); });
            get = timed([&] { rig.window->getUPs(); });
        }
        if (static_cast<std::size_t>(rig.window->tableWidget->rowCount()) != rows)
            state.SkipWithError("getUPs did not show every row");
        state.SetIterationTime(std::max(get - only, 0.0));
        getUPs += get;
        load += only;
        const Rig::Settling s = rig.settle();
        sum.deletes += s.deletes;
        sum.events += s.events;
        sum.paint += s.paint;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["first_getUPs_ms"] = firstGetUPs * 1e3;
    state.counters["first_settle_ms"] = totalMs(first);
    state.counters["getUPs_ms"] = getUPs * 1e3 / n;
    state.counters["load_ms"] = load * 1e3 / n;
    state.counters["old_boxes_ms"] = sum.deletes * 1e3 / n;
    state.counters["events_ms"] = sum.events * 1e3 / n;
    state.counters["paint_ms"] = sum.paint * 1e3 / n;
    state.counters["scroll_ms"] = timed([&] { rig.window->tableWidget->scrollToBottom(); }) * 1e3
                                  + totalMs(rig.settle());
    state.counters["allCheck_ms"] = timed([&] { rig.window->allCheck(); }) * 1e3 + totalMs(rig.settle());
}

class SummaryReporter : public MedianReporter {
public:
    SummaryReporter() : MedianReporter("rows") {}

protected:
    void printSummary(const std::map<std::size_t, Run>& medians) const override
    {
        std::printf("\n== fillPage (median of %d repetitions, interleaved; ms) ==\n", repetitions);
        std::printf("%6s %8s %8s %8s | %9s %8s %8s | %11s %12s | %7s %9s\n", "rows", "fill", "getUPs", "load",
                    "old boxes", "events", "paint", "first fill", "first settle", "scroll", "allCheck");
        for (const auto& [rows, run] : medians) {
            const auto c = [&run](const char* name) { return run.counters.at(name).value; };
            std::printf("%6zu %8.2f %8.2f %8.2f | %9.2f %8.2f %8.2f | %11.2f %12.2f | %7.2f %9.2f\n", rows,
                        run.GetAdjustedRealTime(), c("getUPs_ms"), c("load_ms"), c("old_boxes_ms"), c("events_ms"),
                        c("paint_ms"), c("first_getUPs_ms") - c("load_ms"), c("first_settle_ms"), c("scroll_ms"),
                        c("allCheck_ms"));
        }
        std::printf("fill = getUPs minus the same fetch, cut and parse timed beside it (a refill of the page on\n"
                    "show); then back in the event loop: destroying the replaced page's boxes, pending events,\n"
                    "one paint. first fill/settle: into the empty table. scroll: to the last row and paint;\n"
                    "allCheck: tick every row and paint.\n");
    }
};

}  // namespace

BENCHMARK(BM_FillPage)->Arg(50)->Iterations(30)->ArgName("rows")->UseManualTime()->Unit(benchmark::kMillisecond)
    ->Repetitions(repetitions)->ReportAggregatesOnly(true);
BENCHMARK(BM_FillPage)->Arg(1000)->Iterations(5)->ArgName("rows")->UseManualTime()->Unit(benchmark::kMillisecond)
    ->Repetitions(repetitions)->ReportAggregatesOnly(true);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    enableHighDpiScaling();
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    installFontSubstitutes();

    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave.data());
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
