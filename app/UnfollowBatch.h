#pragma once

#include "Abandonment.h"
#include "BatchAccount.h"
#include "JoiningThread.h"

#include <QObject>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

class ServiceClient;

// The unfollow requests of one press of "一键取关", sent on a thread of their own, one at a time in
// the given order, so that the window stays responsive. The thread works on its own copies of
// the cookie, the token and the accounts; it reports by signal only (connect them queued to
// anything on the UI thread). Each account is sent at most once. A refusal, a busy service, a
// failure or a stop ends the batch; after a stop the request in flight has a second to be answered.
class UnfollowBatch : public QObject {
    Q_OBJECT
public:
    // How the batch ended. The account at doneCount() is the one refused, not taken on or of
    // unknown outcome.
    enum class Ending {
        Whole,        // every account unfollowed
        Stopped,      // stopped between requests
        Refused,      // the service answered the request in full, and said no
        Busy,         // the service answered in full that it did not take the request on for now
        Unknown,      // the request may have reached the service, but no reply told what became of it
        Interrupted,  // the request could not go out (no connection, say)
    };

    // How long a stop waits for the reply of the request in flight before giving it up.
    static constexpr std::chrono::seconds stopGrace{1};

    // `client` must outlive the batch and make no other exchange while it runs.
    UnfollowBatch(const ServiceClient& client, std::string cookie, std::string csrf,
                  std::vector<BatchAccount> accounts);
    // Stops and waits for the thread.
    ~UnfollowBatch() override;

    void start();
    // No request is sent after this; the one in flight is given up a second later.
    void stop();
    // True once the thread has done its last work; wait() then returns at once.
    bool hasEnded() const { return ended_; }
    // Returns once the thread has ended; only then may the outcome below be read.
    void wait();
    // For a program that leaves without waiting for the thread, stuck in a call that nothing cuts
    // short: the outcome stays as it stands now, whatever the thread does after, and may be read
    // at once. The account in flight, if any, is of unknown outcome.
    void leaveBehind();

    const std::vector<BatchAccount>& accounts() const { return accounts_; }
    int total() const { return static_cast<int>(accounts_.size()); }

    // The accounts unfollowed: the first doneCount() of accounts().
    int doneCount() const;
    Ending ending() const;
    // Why the batch ended, in the user's words; empty when it was whole or stopped.
    std::string reason() const;
    // A stop had been asked for when the batch ended short of its last account.
    bool endedByStop() const;

signals:
    // The request for accounts()[index] is about to go out; every one before it succeeded.
    void sending(int index);
    void finished();

private:
    void run();
    // Sends the account's request; false when that ended the batch.
    bool send(const BatchAccount& account);
    void countDone();
    void end(Ending ending, std::string reason);

    const ServiceClient& client_;
    const std::string cookie_;
    const std::string csrf_;
    const std::vector<BatchAccount> accounts_;
    std::atomic<bool> stopRequested_{false};
    std::atomic<bool> ended_{false};
    Abandonment abandonment_;
    mutable std::mutex outcomeMutex_;  // the outcome below, written by the thread
    bool leftBehind_ = false;          // the outcome no longer follows the thread
    int done_ = 0;
    Ending ending_ = Ending::Whole;
    std::string reason_;
    bool endedByStop_ = false;
    JoiningThread thread_;  // last: joined before the members it uses go
};
