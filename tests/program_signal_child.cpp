// The tool's own program, pointed at a listener and driven as a user would: it logs in with the
// cookie in TAVO_TEST_COOKIE, opens the group and, asked to with "batch", ticks every row and
// unfollows them, answering the question with yes. The test then signals it.
// With "commands" it takes commands on standard input, one a line: "read" chooses the cookie
// field's menu entry "从浏览器读取 cookie", "close" closes the window, "login" logs in and opens
// the group as above, "unfollow" ticks every row and unfollows them as above, "stop" presses the
// progress dialog's 停止. It says "ready" on standard output once it listens, "reading" once the
// read it was told to start runs, "page" once the group is open, and "notice TEXT" for each notice
// it is shown (its lines joined by " / "), which it then closes with OK.
//   program_signal_child BASE_URL CA_FILE idle|batch|commands
#include "App.h"
#include "BatchProgress.h"
#include "Program.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <unistd.h>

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

void logIn(Main& window)
{
    window.lineEdit->setText(QString::fromUtf8(qgetenv("TAVO_TEST_COOKIE")));
    QTest::mouseClick(window.pushButton_3, Qt::LeftButton);
    window.treeWidget->setCurrentItem(window.treeWidget->topLevelItem(0));
    QTest::mouseClick(window.pushButton_2, Qt::LeftButton);
}

// Returns once the batch has ended.
void unfollowAll(Main& window)
{
    QTest::mouseClick(window.pushButton_4, Qt::LeftButton);
    answerYesWhenAsked();
    QTest::mouseClick(window.pushButton, Qt::LeftButton);
}

void drive(Main& window, bool batch)
{
    logIn(window);
    if (batch)
        unfollowAll(window);
}

void say(const QString& line)
{
    std::puts(line.toUtf8().constData());
    std::fflush(stdout);
}

// Says each notice shown and closes it.
void reportNotices()
{
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || box->icon() != QMessageBox::Information)
            return;
        say(QStringLiteral("notice ") + box->text().replace(QLatin1Char('\n'), QStringLiteral(" / ")));
        box->button(QMessageBox::Ok)->click();
    });
    timer->start(10);
}

void pressStop()
{
    if (auto* progress = qobject_cast<BatchProgress*>(QApplication::activeModalWidget()))
        QTest::mouseClick(progress->stopButton(), Qt::LeftButton);
}

// Right-clicks the cookie field and clicks the menu's last entry, "从浏览器读取 cookie".
void chooseBrowserEntry(Main& window)
{
    QLineEdit& field = *window.lineEdit;
    QTest::mouseClick(window.windowHandle(), Qt::RightButton, Qt::NoModifier, field.mapTo(&window, field.rect().center()));
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* menu = qobject_cast<QMenu*>(widget);
        if (menu && menu->isVisible() && !menu->actions().isEmpty())
            QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(menu->actions().back()).center());
    }
    // The read starts from the event loop, once the click is over.
    QTimer::singleShot(0, &window, [&window] {
        say(window.lineEdit->isEnabled() ? QStringLiteral("not reading") : QStringLiteral("reading"));
    });
}

void obey(Main& window, const QByteArray& command)
{
    if (command == "read")
        chooseBrowserEntry(window);
    else if (command == "close")
        window.close();
    else if (command == "stop")
        pressStop();
    // Each from the event loop: the batch runs its own loop, in which the next commands are read.
    else if (command == "login")
        QTimer::singleShot(0, &window, [&window] {
            logIn(window);
            say(QStringLiteral("page"));
        });
    else if (command == "unfollow")
        QTimer::singleShot(0, &window, [&window] { unfollowAll(window); });
}

void listenForCommands(Main& window)
{
    auto* commands = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, &window);
    QObject::connect(commands, &QSocketNotifier::activated, &window, [&window, commands] {
        char buffer[256];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            commands->setEnabled(false);
            return;
        }
        for (const QByteArray& command : QByteArray(buffer, static_cast<int>(got)).split('\n'))
            obey(window, command.trimmed());
    });
    reportNotices();
    say(QStringLiteral("ready"));
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s BASE_URL CA_FILE idle|batch|commands\n", argv[0]);
        return 2;
    }
    ServiceSettings settings;
    settings.apiBase = argv[1];
    settings.profileBase = "https://space.tavo.com";
    settings.extraCaFile = argv[2];
    const bool batch = std::strcmp(argv[3], "batch") == 0;
    const bool commands = std::strcmp(argv[3], "commands") == 0;
    int qtArgc = 1;
    return runProgram(qtArgc, argv, settings, [batch, commands](Main& window) {
        QTimer::singleShot(0, &window, [&window, batch, commands] {
            if (commands)
                listenForCommands(window);
            else
                drive(window, batch);
        });
    });
}
