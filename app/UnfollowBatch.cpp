#include "UnfollowBatch.h"

#include "ServiceClient.h"
#include "ServiceError.h"

UnfollowBatch::UnfollowBatch(const ServiceClient& client, std::string cookie, std::string csrf,
                             std::vector<BatchAccount> accounts)
    : client_(client), cookie_(std::move(cookie)), csrf_(std::move(csrf)), accounts_(std::move(accounts))
{
}

UnfollowBatch::~UnfollowBatch()
{
    stop();
    wait();
}

void UnfollowBatch::start()
{
    thread_.start([this] { run(); });
}

void UnfollowBatch::stop()
{
    stopRequested_ = true;
}

void UnfollowBatch::wait()
{
    thread_.join();
}

void UnfollowBatch::run()
{
    for (const BatchAccount& account : accounts_) {
        if (stopRequested_)
            break;
        emit sending(done_);
        try {
            client_.postModify(cookie_, account.mid, csrf_);
        } catch (const ServiceError& e) {
            failure_ = e.reason();
            break;
        } catch (...) {
            failure_ = ServiceError::defaultReason();
            break;
        }
        ++done_;
    }
    emit finished();
}
