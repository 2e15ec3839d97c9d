// The tool's own program, pointed at a listener and driven as a user would: it logs in with the
// cookie in TAVO_TEST_COOKIE, opens the group and, asked to with "batch", ticks every row and
// unfollows them, answering the question with yes. The test then signals it.
//   program_signal_child BASE_URL CA_FILE idle|batch
#include "App.h"
#include "Program.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Presses "Yes" on the question once it is up.
void answerYesWhenAsked()
{
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, timer, [timer] {
        auto* question = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!question || !question->button(QMessageBox::Yes))
            return;
        timer->deleteLater();
        question->button(QMessageBox::Yes)->click();
    });
    timer->start(10);
}

void drive(Main& window, bool batch)
{
    window.lineEdit->setText(QString::fromUtf8(qgetenv("TAVO_TEST_COOKIE")));
    QTest::mouseClick(window.pushButton_3, Qt::LeftButton);
    window.treeWidget->setCurrentItem(window.treeWidget->topLevelItem(0));
    QTest::mouseClick(window.pushButton_2, Qt::LeftButton);
    if (!batch)
        return;
    QTest::mouseClick(window.pushButton_4, Qt::LeftButton);
    answerYesWhenAsked();
    QTest::mouseClick(window.pushButton, Qt::LeftButton);
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s BASE_URL CA_FILE idle|batch\n", argv[0]);
        return 2;
    }
    ServiceSettings settings;
    settings.apiBase = argv[1];
    settings.profileBase = "https://space.tavo.com";
    settings.extraCaFile = argv[2];
    const bool batch = std::strcmp(argv[3], "batch") == 0;
    int qtArgc = 1;
    return runProgram(qtArgc, argv, settings, [batch](Main& window) {
        QTimer::singleShot(0, &window, [&window, batch] { drive(window, batch); });
    });
}
