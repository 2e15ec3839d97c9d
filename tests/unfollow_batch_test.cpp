// A stop of the batch against the stand-in: the request in flight gets the second the progress
// dialog promises ("最多再等当前请求 1 秒"), no less, and is then given up as of unknown outcome;
// a reply that comes within it is taken.
#include "ServiceClient.h"
#include "UnfollowBatch.h"
#include "support/TestService.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

const std::string modifyPath = "/x/relation/modify";
constexpr int accounts = 3;
// The wait the progress dialog promises after a stop.
constexpr auto promisedGrace = 1s;
// Far past the grace and far below the request's own time-out: slack for the sanitizers and a
// second test beside this one on a small machine.
constexpr auto stopBound = 5s;
constexpr auto patientTimeout = 60s;
constexpr auto arrivalBound = 20s;
constexpr auto look = 5ms;

std::vector<BatchAccount> firstAccounts(const SampleData& data)
{
    std::vector<BatchAccount> chosen;
    for (int i = 0; i < accounts; ++i)
        chosen.push_back({std::to_string(data.accounts.at(static_cast<std::size_t>(i)).mid), "账号"});
    return chosen;
}

std::size_t unfollowsRead(const StandInService& service)
{
    std::size_t count = 0;
    for (const RecordedRequest& request : service.requests())
        count += request.path == modifyPath ? 1 : 0;
    return count;
}

// Waits, at most `bound`, until `done` holds; whether it does.
template <typename Condition>
bool waitUntil(Condition done, Clock::duration bound)
{
    const auto deadline = Clock::now() + bound;
    while (!done() && Clock::now() < deadline)
        std::this_thread::sleep_for(look);
    return done();
}

// The second of three unfollows is held by the service; the batch is stopped once it has arrived.
class UnfollowBatchStop : public ::testing::Test {
protected:
    UnfollowBatchStop()
    {
        Fault held;
        held.held = true;
        held.skip = 1;
        held.times = 1;
        tavo.service.setFault(modifyPath, held);
    }

    void startAndStopAtTheSecond()
    {
        batch.start();
        ASSERT_TRUE(waitUntil([this] { return unfollowsRead(tavo.service) == 2; }, arrivalBound))
            << "the second unfollow never arrived";
        stoppedAt = Clock::now();
        batch.stop();
    }

    // How long after the stop the batch ended, in whole milliseconds.
    milliseconds::rep endOfBatch()
    {
        EXPECT_TRUE(waitUntil([this] { return batch.hasEnded(); }, stopBound)) << "the stop waited out the request";
        const Clock::duration took = Clock::now() - stoppedAt;
        batch.wait();
        return std::chrono::duration_cast<milliseconds>(took).count();
    }

    testsupport::TestService tavo;
    const ServiceClient client{tavo.settings(patientTimeout)};
    UnfollowBatch batch{client, tavo.cookie(), tavo.service.data().csrfToken, firstAccounts(tavo.service.data())};
    Clock::time_point stoppedAt;
};

TEST_F(UnfollowBatchStop, GivesTheRequestInFlightItsSecondThenCallsItUnknown)
{
    startAndStopAtTheSecond();

    const milliseconds::rep took = endOfBatch();

    EXPECT_GE(took, milliseconds(promisedGrace).count()) << "given up before its second";
    EXPECT_LT(took, milliseconds(stopBound).count());
    EXPECT_EQ(batch.ending(), UnfollowBatch::Ending::Unknown);
    EXPECT_TRUE(batch.endedByStop());
    EXPECT_EQ(batch.doneCount(), 1);
    EXPECT_EQ(batch.reason(), "已停止，未等到服务的回复");
    EXPECT_EQ(unfollowsRead(tavo.service), 2u) << "nothing is sent after a stop";
}

TEST_F(UnfollowBatchStop, TakesAReplyThatComesWithinTheSecond)
{
    startAndStopAtTheSecond();
    tavo.service.release();

    endOfBatch();

    EXPECT_EQ(batch.ending(), UnfollowBatch::Ending::Stopped);
    EXPECT_TRUE(batch.endedByStop());
    EXPECT_EQ(batch.doneCount(), 2);
    EXPECT_EQ(unfollowsRead(tavo.service), 2u) << "nothing is sent after a stop";
}

}  // namespace
