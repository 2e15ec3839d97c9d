// One press of "一键取关" on the first page of a group, all 50 rows ticked and the question answered
// Yes, against the service at the address given; prints the press's wall time and the longest
// stall of the event loop during it, in milliseconds. The batch benchmark runs it as a child
// process, built from this tree and from the build before the batch ran off the UI thread, so
// that it compiles against both. The cookie comes from the parent, which serves the sample: the
// build before has a sample of its own, whose cookie today's stand-in no longer takes.
//
//   TAVO_BENCH_COOKIE=COOKIE bench_batch_child API_BASE CA_FILE
#include "App.h"
#include "FontSubstitutes.h"
#include "support/TestService.h"
#include "support/window_ScriptedDialogs.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <QTreeWidgetItem>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

const QString groupName = QStringLiteral("游戏区");  // 120 accounts: a full first page
const QString doneNotice = QStringLiteral("一键取消关注成功！");
const char* const cookieVariable = "TAVO_BENCH_COOKIE";

// Ticks of a timer that fires as often as the event loop lets it: the gaps between them are the
// stalls. The first and last gap run from and to the measured span's ends.
class StallWatch {
public:
    StallWatch()
    {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] { ticks_.push_back(clock_.nsecsElapsed()); });
    }

    void start()
    {
        clock_.start();
        ticks_ = {0};
        timer_.start();
    }

    // Stops and returns the longest gap, in milliseconds.
    double stop()
    {
        timer_.stop();
        ticks_.push_back(clock_.nsecsElapsed());
        qint64 longest = 0;
        for (std::size_t i = 1; i < ticks_.size(); ++i)
            longest = std::max(longest, ticks_[i] - ticks_[i - 1]);
        return static_cast<double>(longest) / 1e6;
    }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    std::vector<qint64> ticks_;
};

}  // namespace

int main(int argc, char* argv[])
try {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Inline rather than the tool's helper, which the build before does not have.
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
#endif
    QApplication app(argc, argv);
    installFontSubstitutes();
    if (argc != 3 || qEnvironmentVariableIsEmpty(cookieVariable)) {
        std::fprintf(stderr, "usage: %s=COOKIE %s API_BASE CA_FILE\n", cookieVariable, argv[0]);
        return 2;
    }
    ServiceSettings settings = testsupport::settingsFor(argv[1]);
    settings.extraCaFile = argv[2];
    auto scripted = std::make_unique<ScriptedDialogs>();
    ScriptedDialogs& dialogs = *scripted;
    Main window(settings, std::move(scripted));
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        throw std::runtime_error("the window was never exposed");

    window.lineEdit->setText(qEnvironmentVariable(cookieVariable));
    window.getTags();
    const QList<QTreeWidgetItem*> items = window.treeWidget->findItems(groupName, Qt::MatchExactly);
    if (items.isEmpty())
        throw std::runtime_error("the group list lacks the benchmark's group");
    window.treeWidget->setCurrentItem(items.front());
    window.getUPs();
    window.allCheck();
    dialogs.answers.push_back(QMessageBox::Yes);

    StallWatch stalls;
    QElapsedTimer wall;
    stalls.start();
    wall.start();
    window.unFollow();
    const double wallMs = static_cast<double>(wall.nsecsElapsed()) / 1e6;
    const double stallMs = stalls.stop();

    if (dialogs.notices().isEmpty() || dialogs.notices().back() != doneNotice)
        throw std::runtime_error("unFollow did not end in its success notice");
    std::printf("%.3f %.3f\n", wallMs, stallMs);
    return 0;
}
catch (const std::exception& e) {
    std::fprintf(stderr, "batch child failed: %s\n", e.what());
    return 1;
}
