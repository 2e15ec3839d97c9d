#include "App.h"

#include "AccessibleNames.h"
#include "AppTexts.h"
#include "BatchProgress.h"
#include "BatchReport.h"
#include "ConnectionScope.h"
#include "Cutting.h"
#include "UnfollowBatch.h"

#include <QByteArray>
#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFont>
#include <QPalette>
#include <QScopedValueRollback>
#include <QTableWidgetItem>
#include <QTimer>
#include <QVariant>
#include <QWidget>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <utility>

// The batch of unfollows: from the ticked rows through the confirmation and the progress dialog to
// the report and the rows' marks; and its end when the program is told to quit during it.

namespace {

// A program ended by a signal exits with this plus the signal's number, as shells report it.
constexpr int signalExitBase = 128;

// How long a quitting program lets the batch's thread end: the stop's grace for the request in
// flight, and some room. The event loop runs meanwhile, so the window is never frozen.
constexpr std::chrono::milliseconds quitWaitBound{1500};
constexpr std::chrono::milliseconds quitWaitTick{20};

// Lets the event loop run, without user input, until the batch's thread has ended or the bound
// has passed. Works while the application quits, when no new event loop would run.
void awaitEnd(const UnfollowBatch& batch, std::chrono::milliseconds bound)
{
    QElapsedTimer clock;
    clock.start();
    QTimer wake;
    wake.start(quitWaitTick);
    while (!batch.hasEnded() && clock.elapsed() < bound.count())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::ExcludeUserInputEvents);
}

// Keeps a widget, and so its children, disabled for as long as it lives; a child disabled on its
// own (a done row's box) stays so afterwards.
class DisabledWhileAlive {
public:
    explicit DisabledWhileAlive(QWidget& widget) : widget_(widget) { widget_.setEnabled(false); }
    ~DisabledWhileAlive() { widget_.setEnabled(true); }
    DisabledWhileAlive(const DisabledWhileAlive&) = delete;
    DisabledWhileAlive& operator=(const DisabledWhileAlive&) = delete;

private:
    QWidget& widget_;
};

}  // namespace

std::vector<int> Main::tickedRows() const
{
    std::vector<int> rows;
    for (int row = 0; row < tableWidget->rowCount(); ++row)
        if (rowCheckBox(row).checkState() == Qt::Checked)
            rows.push_back(row);
    return rows;
}

std::vector<BatchAccount> Main::accountsAt(const std::vector<int>& rows) const
{
    std::vector<BatchAccount> accounts;
    for (const int row : rows) {
        const QTableWidgetItem* nameItem = tableWidget->item(row, 1);
        const QTableWidgetItem* idItem = tableWidget->item(row, 2);
        if (!nameItem || !idItem)
            throw std::logic_error("account table row " + std::to_string(row) + " has no name or id");
        accounts.push_back({idItem->text().toStdString(), nameItem->text().toStdString()});
    }
    return accounts;
}

bool Main::pageIsTheCookiesAccount() const
{
    const std::optional<std::string> cookieUser = userIdOf(session_.cookie);
    return cookieUser && cookieUser == session_.pageUserid;
}

void Main::unFollow()
{
    {
        const QScopedValueRollback<bool> underWay(batchUnderWay_, true);
        // The rows' boxes are no action, but a screen reader toggles them behind the dialog all
        // the same: the table takes nothing until the press is over, as the rest of the window.
        const DisabledWhileAlive lockedTable(*tableWidget);
        unfollowTicked();
    }
    for (const std::function<void()>& step : std::exchange(heldSteps_, {}))
        if (!quitting_)
            step();
}

void Main::unfollowTicked()
{
    try {
        // A 确认 with another account's cookie keeps the page on show: its ticked accounts are
        // not that account's to drop.
        if (!pageIsTheCookiesAccount()) {
            showNotice(otherAccountPageNotice());
            return;
        }
        const ConnectionScope connection(client_);
        const std::string csrf = cookieCsrf(session_.cookie);
        const std::vector<int> rows = tickedRows();
        if (rows.empty()) {
            showNotice(nothingTickedNotice());
            return;
        }
        const std::vector<BatchAccount> accounts = accountsAt(rows);
        const auto answer = dialogs_->question(this, noticeTitle(), confirmUnfollowQuestion(),
                                               QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        // A quit that came while the question was up has already ended the event loop: no batch
        // may start after it.
        if (answer != QMessageBox::Yes || quitting_)
            return;
        UnfollowBatch batch(client_, session_.cookie, csrf, accounts);
        const bool ended = runBatch(batch);
        if (endingSignal_ != 0)
            endForSignal(batch);
        else if (ended)
            reportBatch(batch, rows);
    } catch (...) {
        showNotice(unfollowFailedNotice());
    }
}

bool Main::runBatch(UnfollowBatch& batch)
{
    // The dialog listens to the batch before its thread can say anything, and becomes the
    // window's only once the thread runs: a batch that cannot start leaves nothing behind.
    auto dialog = std::make_unique<BatchProgress>(this, batch);
    try {
        batch.start();
    } catch (const std::system_error&) {
        dialog.reset();
        showNotice(batchNotStartedNotice());
        return false;
    }
    progress_ = dialog.release();
    const bool ended = dialogs_->progress(*progress_);
    // When the program is quitting, the dialog's loop ends first: nothing more may go out then,
    // neither the rest of the batch nor the reload.
    batch.stop();
    if (!ended) {
        if (!quitClock_.isValid())
            quitClock_.start();
        awaitEnd(batch, quitWaitBound - std::chrono::milliseconds(quitClock_.elapsed()));
        if (!batch.hasEnded())
            leaveWithoutBatch(batch);
        quitClock_.invalidate();
    }
    batch.wait();
    progress_ = nullptr;
    return ended;
}

void Main::reportBatch(const UnfollowBatch& batch, const std::vector<int>& rows)
{
    for (int i = 0; i < batch.doneCount(); ++i)
        markUnfollowed(rows.at(static_cast<std::size_t>(i)));
    if (batch.ending() == UnfollowBatch::Ending::Unknown)
        markUnknown(rows.at(static_cast<std::size_t>(batch.doneCount())));
    dialogs_->detailedInformation(this, noticeTitle(), batchNotice(batch), batchRecord(batch));
    // A quit during the notice ends its loop: nothing more goes out then.
    if (batch.ending() != UnfollowBatch::Ending::Whole || quitting_)
        return;
    // The batch's outcome stands whatever the reload does: its rows stay marked done until a
    // page replaces them.
    try {
        getUPs();
    } catch (...) {
        showNotice(loadFailedNotice());
    }
}

void Main::markUnfollowed(int row)
{
    QCheckBox& box = rowCheckBox(row);
    box.setCheckState(Qt::Unchecked);
    box.setEnabled(false);
    // Struck through, which shows also where the narrow column cuts a long name short.
    QTableWidgetItem* nameItem = tableWidget->item(row, 1);
    QFont font = nameItem->font();
    font.setStrikeOut(true);
    font.setItalic(false);
    nameItem->setFont(font);
    nameItem->setForeground(palette().brush(QPalette::Disabled, QPalette::Text));
    nameItem->setToolTip(nameItem->data(nameToolTipRole).toString());
    describeRowOutcome(box, *nameItem, unfollowedOutcome());
}

void Main::markUnknown(int row)
{
    // Not struck through: the account may still be followed. Its tick stays, so that the next
    // press sends it again.
    QTableWidgetItem* nameItem = tableWidget->item(row, 1);
    QFont font = nameItem->font();
    font.setItalic(true);
    nameItem->setFont(font);
    nameItem->setToolTip(unknownOutcomeTip() + QLatin1Char('\n') + nameItem->data(nameToolTipRole).toString());
    describeRowOutcome(rowCheckBox(row), *nameItem, unknownOutcomeTip());
}

void Main::stopForSignal(int signalNumber)
{
    quitting_ = true;
    if (!progress_) {
        // Not quit(): on Qt 6 that comes back as the application's Quit event, which the quit
        // signals bring here as the session's end.
        QCoreApplication::exit(0);
        return;
    }
    if (endingSignal_ == 0) {
        endingSignal_ = signalNumber;
        quitClock_.start();
        // The dialog waits for the batch's thread, but the program does so only as long as a quit
        // does: then it ends the dialog's loop, as a quit would.
        QTimer::singleShot(quitWaitBound, this, [this] {
            if (progress_)
                QCoreApplication::exit(signalExitBase + endingSignal_);
        });
    }
    progress_->reject();
}

void Main::endForSignal(const UnfollowBatch& batch)
{
    writeRecord(batch);
    QCoreApplication::exit(signalExitBase + endingSignal_);
}

void Main::writeRecord(const UnfollowBatch& batch)
{
    const QByteArray record = consoleRecord(batch).toUtf8();
    std::fprintf(stderr, "%s\n", record.constData());
    std::fflush(stderr);
}

void Main::leaveWithoutBatch(UnfollowBatch& batch)
{
    // The batch's thread is stuck in a call that nothing cuts short. It cannot be joined, and
    // must not run on into the window's teardown: the program writes what it must and leaves
    // here. The thread holds nothing but this process's memory and its connection.
    batch.leaveBehind();
    if (endingSignal_ != 0)
        writeRecord(batch);
    std::fflush(nullptr);
    std::_Exit(endingSignal_ != 0 ? signalExitBase + endingSignal_ : 0);
}
