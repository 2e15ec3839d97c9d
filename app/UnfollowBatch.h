#pragma once

#include "BatchAccount.h"
#include "JoiningThread.h"

#include <QObject>

#include <atomic>
#include <optional>
#include <string>
#include <vector>

class ServiceClient;

// The unfollow requests of one press of "一键取关", sent on a thread of their own, one at a time in
// the given order, so that the window stays responsive. The thread works on its own copies of
// the cookie, the token and the accounts; it reports by signal only (connect them queued to
// anything on the UI thread). A failure or a stop ends the batch; the request in flight finishes.
class UnfollowBatch : public QObject {
    Q_OBJECT
public:
    // `client` must outlive the batch and make no other exchange while it runs.
    UnfollowBatch(const ServiceClient& client, std::string cookie, std::string csrf,
                  std::vector<BatchAccount> accounts);
    // Stops and waits for the thread.
    ~UnfollowBatch() override;

    void start();
    // No request is sent after this; the one in flight finishes.
    void stop();
    // Returns once the thread has ended; only then may the outcome below be read.
    void wait();

    const std::vector<BatchAccount>& accounts() const { return accounts_; }
    int total() const { return static_cast<int>(accounts_.size()); }

    // The accounts unfollowed: the first doneCount() of accounts().
    int doneCount() const { return done_; }
    bool allDone() const { return done_ == total(); }
    // Set when the request for accounts()[doneCount()] failed: why, in the user's words.
    const std::optional<std::string>& failure() const { return failure_; }

signals:
    // The request for accounts()[index] is about to go out; every one before it succeeded.
    void sending(int index);
    void finished();

private:
    void run();

    const ServiceClient& client_;
    const std::string cookie_;
    const std::string csrf_;
    const std::vector<BatchAccount> accounts_;
    std::atomic<bool> stopRequested_{false};
    int done_ = 0;
    std::optional<std::string> failure_;
    JoiningThread thread_;  // last: joined before the members it uses go
};
