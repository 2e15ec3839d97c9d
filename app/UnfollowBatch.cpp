/*
 * Sends one request per account, in order, on a thread of its own, until all are done, a stop is
 * seen or a request fails. run() drives the loop, send() turns each failure into an ending, and
 * countDone() and end() record the outcome under outcomeMutex_, where the getters read it. Once
 * leaveBehind() has fixed that outcome, the thread can no longer change it.
 */
#include "UnfollowBatch.h"

#include "Refusal.h"
#include "ServiceBusy.h"
#include "ServiceClient.h"
#include "ServiceError.h"
#include "UnknownOutcome.h"

UnfollowBatch::UnfollowBatch(const ServiceClient& client, std::string cookie, std::string csrf,
                             std::vector<BatchAccount> accounts)
    : client_(client), cookie_(std::move(cookie)), csrf_(std::move(csrf)), accounts_(std::move(accounts))
{
}

UnfollowBatch::~UnfollowBatch()
{
    // Stopping first keeps the join from waiting for all the remaining accounts.
    stop();
    wait();
}

void UnfollowBatch::start()
{
    thread_.start([this] { run(); });
}

void UnfollowBatch::stop()
{
    // Set before the request can be abandoned, so that send() finds the flag and records Stopped,
    // not Interrupted.
    stopRequested_ = true;
    abandonment_.abandonAfter(stopGrace);
}

void UnfollowBatch::wait()
{
    thread_.join();
}

void UnfollowBatch::leaveBehind()
{
    const std::lock_guard<std::mutex> lock(outcomeMutex_);
    if (ended_ || leftBehind_)
        return;
    leftBehind_ = true;
    endedByStop_ = stopRequested_;
    // With 2 of 5 done, the third request may be under way, so the ending is Unknown; with 5 of 5
    // nothing is in doubt.
    if (done_ < total()) {
        ending_ = Ending::Unknown;
        reason_ = Abandonment::reason;
    }
}

int UnfollowBatch::doneCount() const
{
    const std::lock_guard<std::mutex> lock(outcomeMutex_);
    return done_;
}

UnfollowBatch::Ending UnfollowBatch::ending() const
{
    const std::lock_guard<std::mutex> lock(outcomeMutex_);
    return ending_;
}

std::string UnfollowBatch::reason() const
{
    const std::lock_guard<std::mutex> lock(outcomeMutex_);
    return reason_;
}

bool UnfollowBatch::endedByStop() const
{
    const std::lock_guard<std::mutex> lock(outcomeMutex_);
    return endedByStop_;
}

void UnfollowBatch::run()
{
    for (std::size_t index = 0; index < accounts_.size(); ++index) {
        // Looked at only between requests: a stop during the last one, if it succeeds, records no
        // Stopped ending.
        if (stopRequested_) {
            end(Ending::Stopped, {});
            break;
        }
        emit sending(static_cast<int>(index));
        // If index 2 fails, sending() has gone out for 0, 1 and 2, the count stays 2 and later
        // accounts are not tried.
        if (!send(accounts_[index]))
            break;
        countDone();
    }
    ended_ = true;
    emit finished();
}

bool UnfollowBatch::send(const BatchAccount& account)
{
    try {
        client_.postModify(cookie_, account.mid, csrf_, &abandonment_);
        return true;
    } catch (const UnknownOutcome& e) {
        end(Ending::Unknown, e.reason());
    } catch (const Refusal& e) {
        end(Ending::Refused, e.reason());
    } catch (const ServiceBusy& e) {
        end(Ending::Busy, e.reason());
    } catch (const ServiceError& e) {
        // Given up before it went out, the request is simply not sent.
        if (stopRequested_)
            end(Ending::Stopped, {});
        else
            end(Ending::Interrupted, e.reason());
    } catch (...) {
        // Nothing tells where it failed: the request may have gone out.
        end(Ending::Unknown, ServiceError::defaultReason());
    }
    return false;
}

void UnfollowBatch::countDone()
{
    const std::lock_guard<std::mutex> lock(outcomeMutex_);
    // A success that arrives after leaveBehind() is not counted, so the figures already reported
    // stay true.
    if (!leftBehind_)
        ++done_;
}

void UnfollowBatch::end(Ending ending, std::string reason)
{
    const std::lock_guard<std::mutex> lock(outcomeMutex_);
    if (leftBehind_)
        return;
    ending_ = ending;
    reason_ = std::move(reason);
    endedByStop_ = stopRequested_;
}
