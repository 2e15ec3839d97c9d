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
#include "StallWatch.h"
#include "support/TestService.h"
#include "support/window_ScriptedDialogs.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTreeWidgetItem>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

const QString groupName = QStringLiteral("游戏区");  // 120 accounts: a full first page
const QString doneNotice = QStringLiteral("一键取消关注成功！");
const char* const cookieVariable = "TAVO_BENCH_COOKIE";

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
