#pragma once

#include "BatchAccount.h"
#include "BusyCursor.h"
#include "Dialogs.h"
#include "MainWindow.h"
#include "MessageBoxDialogs.h"
#include "ServiceClient.h"
#include "ServiceSettings.h"
#include "SessionState.h"
#include "UpRow.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class BatchProgress;
class BrowserRead;
class CookieFieldMenu;
class QCheckBox;
class UnfollowBatch;

// The tool's one window: the form applied to a main window, the session state, the service
// client, and one member function per user action.
class Main : public QMainWindow, public MainWindow {
public:
    explicit Main(ServiceSettings settings = ServiceSettings::compiledIn(),
                  std::unique_ptr<Dialogs> dialogs = std::make_unique<MessageBoxDialogs>());
    ~Main() override;

    // Follow groups and avatar ("确认").
    void getTags();
    // Runs only as the last step of getTags, inside its catch-all; throws on any failure.
    void getFace();

    // Followed-account pages and check marks. getUPs opens, at page 1, the record of tagData
    // that the current tree item was made from.
    void getUPs();
    void nextPage();
    void prePage();
    void allCheck();
    void allNotCheck();

    // Batch unfollow.
    void unFollow();

    // The cookie field's menu entry "从浏览器读取 cookie": starts reading the browsers off the UI
    // thread; meanwhile the field, its entry and 确认 wait disabled under the busy pointer. At the
    // end one login found fills the field as a paste would; among several the user chooses; none
    // gives a notice saying why.
    void readCookieFromBrowser();
    // Stops a read of the browsers under way and waits for it, `bound` at most (the program
    // quitting); false when it is still running then.
    bool stopBrowserRead(std::chrono::milliseconds bound);

    // A modal information box over the window, titled "提示", with one OK button.
    void showNotice(const QString& text);

    const SessionState& session() const { return session_; }

    // SIGINT, SIGTERM or SIGHUP reached the program. Outside a batch it quits; during one the
    // batch stops, and the program writes what the batch did to standard error and exits with
    // 128 + the signal's number.
    void stopForSignal(int signalNumber);

private:
    // getUPs as its own triggers start it: any failure ends in the load-failure notice.
    void getUPsCaught();
    void connectActions();
    // Connects the action to the signal that starts it, behind the one guard every action passes:
    // none runs while the window takes no input, however its signal comes (an assistive
    // technology's press on a button behind the progress dialog, a key, a queued signal).
    template <typename Sender, typename Signal>
    void connectAction(Sender* sender, Signal signal, void (Main::*action)(),
                       Qt::ConnectionType type = Qt::DirectConnection);
    // False from a press of 一键取关 until its batch, notice and reload are over: only the progress
    // dialog's own controls act then.
    bool takesInput() const { return !batchUnderWay_; }

    // Moves the session's page by `step` and shows that page; a failed load leaves the page moved.
    void loadNeighbourPage(int step);
    // The rows of the page that the session names; changes nothing. Throws on any failure.
    std::vector<UpRow> loadPageRows(const std::string& first, const std::string& second) const;
    // Rebuilds the account table from the rows, every box unticked; the page then belongs to the
    // account of the session's cookie, with which it was loaded.
    void fillPage(const std::vector<UpRow>& rows);
    // The user id cut from the cookie; none when it holds none.
    static std::optional<std::string> userIdOf(const std::string& cookie);
    // Rows already unfollowed keep their disabled, unticked boxes.
    void setEveryTick(Qt::CheckState state);
    QCheckBox& rowCheckBox(int row) const;
    // The ticked rows, top row first.
    std::vector<int> tickedRows() const;
    // unFollow's work, while the window takes no input.
    void unfollowTicked();
    // The id and the name on show of each row.
    std::vector<BatchAccount> accountsAt(const std::vector<int>& rows) const;

    // The page on show was loaded with the cookie of the account whose cookie a batch would send.
    bool pageIsTheCookiesAccount() const;
    // Sends the batch under its progress dialog; returns once its thread has ended. False when
    // nothing is to be reported: its thread could not start (its notice shown), or the program is
    // quitting. A quitting program whose batch has not ended within the quit's bound leaves at once.
    bool runBatch(UnfollowBatch& batch);
    // Marks the rows, shows the notice that ends a batch, and reloads after one that unfollowed
    // every account.
    void reportBatch(const UnfollowBatch& batch, const std::vector<int>& rows);
    // A row's marks say its last outcome only, on screen and to assistive technology.
    // Unticks and disables the row's box and strikes its name through; an unknown outcome's marks go.
    void markUnfollowed(int row);
    // Sets the row's name in italics with the one line "结果未知" before its own tool-tip; its box
    // stays ticked.
    void markUnknown(int row);
    // Where a name cell keeps the name's own tool-tip, which a mark adds its line to.
    static constexpr int nameToolTipRole = Qt::UserRole;
    void endForSignal(const UnfollowBatch& batch);
    // What the batch did, to standard error (the signal's and the session end's record).
    void writeRecord(const UnfollowBatch& batch);
    // Ends the program without waiting for the batch's thread, writing the record if a signal
    // ends it. Does not return.
    [[noreturn]] void leaveWithoutBatch(UnfollowBatch& batch);

    // Runs `step` now; during a batch, once the batch is over (unless the program is quitting by
    // then), so that nothing shows over the batch's dialog or acts beside it.
    void whenTakingInput(std::function<void()> step);

    // The read of the browsers has ended: the controls come back, and what it found is shown.
    void showBrowserLogins();
    void showReading(bool reading);

    ServiceClient client_;
    std::unique_ptr<Dialogs> dialogs_;
    SessionState session_;
    QPointer<BatchProgress> progress_;  // while a batch runs
    bool batchUnderWay_ = false;        // see takesInput()
    std::vector<std::function<void()>> heldSteps_;  // see whenTakingInput()
    bool quitting_ = false;             // told to quit: nothing more goes out
    int endingSignal_ = 0;              // the signal that stops the batch under way
    QElapsedTimer quitClock_;           // since the program was told to quit during a batch
    CookieFieldMenu* cookieMenu_ = nullptr;     // the field's child
    std::unique_ptr<BrowserRead> browserRead_;  // while the browsers are read
    std::optional<BusyCursor> readingCursor_;   // as long as browserRead_
    bool fieldHadFocus_ = false;                // when the read began
};
