// A stop and a quit while the service's host name is being resolved by a resolver that never
// answers: support/ProgramFaults.cpp stands in for the name server, under the program's real
// libcurl, whose resolve is the call cut short. The stop's grace is one second, as for a request
// in flight, and a quit ends the program within a second and a half, also when libcurl cannot be
// made to leave its resolver behind.
#include "BrowserStores.h"
#include "FaultListener.h"
#include "support/ProgramChild.h"
#include "support/QuitScenario.h"
#include "support/TestService.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace quitscenario;

const std::string serviceName = "api.tavo.com";

// The record of five unfollows stopped while the first one's name was being resolved: it never
// went out.
const std::string noneSentRecord = "已取关 0 个，未发送 5 个。\n";

bool exists(const std::string& path)
{
    return ::access(path.c_str(), F_OK) == 0;
}

void touch(const std::string& path)
{
    ::close(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
}

// The program, pointed at the listener by the service's name, logs in and opens the group while
// the resolver answers; then the resolver goes silent and the program unfollows every row.
class ProgramResolving : public ::testing::Test {
protected:
    // Returns once the batch's first request waits on the resolver.
    void startUnfollowing(const std::vector<std::string>& faults = {})
    {
        const std::string base = listener.baseUrl();
        const std::string port = base.substr(base.rfind(':'));
        std::vector<std::string> environment{"LD_PRELOAD=" TAVO_PROGRAM_FAULTS,
                                             "TAVO_FAULT_RESOLVED_NAME=" + serviceName,
                                             "TAVO_FAULT_SILENT_RESOLVER=" + silent,
                                             // the sanitizer build's runtime would otherwise insist on coming first
                                             "ASAN_OPTIONS=" + asanOptions() + ":verify_asan_link_order=0"};
        environment.insert(environment.end(), faults.begin(), faults.end());
        ChildPlace place;
        place.environment = environment;
        child.emplace("https://" + serviceName + port, "commands", place);
        ASSERT_EQ(child->nextLine(60s), "ready") << child->standardError();
        child->tell("login");
        ASSERT_EQ(child->nextLine(60s), "page") << child->standardError();
        touch(silent);
        child->tell("unfollow");
        ASSERT_TRUE(waitUntil([this] { return exists(silent + ".asked"); }, 10s)) << child->standardError();
    }

    static std::string asanOptions()
    {
        const char* options = std::getenv("ASAN_OPTIONS");
        return options ? options : "";
    }

    FaultListener listener{testsupport::trustedCertificates(), 5, {}};
    browserstores::TestFolder folder;
    const std::string silent = folder.path() + "/silent";
    std::optional<Child> child;
};

// 停止 gives the resolve the grace a request in flight has, then the batch ends with its notice:
// nothing went out.
TEST_F(ProgramResolving, StopEndsTheBatchAfterTheGrace)
{
    ASSERT_NO_FATAL_FAILURE(startUnfollowing());
    const auto pressed = Clock::now();
    child->tell("stop");
    const std::string notice = child->nextLine(10s);
    const auto took = Clock::now() - pressed;

    EXPECT_EQ(notice, "notice 已停止批量取关 / 已取关 0 个，未发送 5 个。") << child->standardError();
    EXPECT_GT(took, 900ms) << "the resolve has a second";
    EXPECT_LT(took, 3s);
    EXPECT_TRUE(listener.sent().empty());
}

struct Resolver {
    const char* name;
    std::vector<std::string> faults;
    std::string record;
};

void PrintTo(const Resolver& resolver, std::ostream* out)
{
    *out << resolver.name;
}

class ProgramResolvingQuits : public ProgramResolving, public ::testing::WithParamInterface<Resolver> {};

// SIGTERM ends the program within the quit's second and a half (here with room for the sanitizer
// build) with its record. When libcurl waits for the resolver, the batch's thread never ends: the
// program leaves without it, and the request in flight is of unknown outcome.
TEST_P(ProgramResolvingQuits, EndsWithinTheBoundWithItsRecord)
{
    ASSERT_NO_FATAL_FAILURE(startUnfollowing(GetParam().faults));
    const auto signalled = Clock::now();
    child->signal(SIGTERM);
    const std::optional<int> status = child->waitFor(10s);

    ASSERT_TRUE(status) << "still running";
    EXPECT_LT(Clock::now() - signalled, 2500ms);
    ASSERT_TRUE(WIFEXITED(*status)) << "ended by a signal: " << WTERMSIG(*status);
    EXPECT_EQ(WEXITSTATUS(*status), 128 + SIGTERM);
    const std::string record = child->standardError();
    EXPECT_NE(record.find(GetParam().record), std::string::npos) << record;
    expectNoCookie(record);
    EXPECT_TRUE(listener.sent().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Resolvers, ProgramResolvingQuits,
    ::testing::Values(Resolver{"Silent", {}, noneSentRecord},
                      Resolver{"SilentAndWaitedFor",
                               {"TAVO_FAULT_RESOLVER_WAITED=1"},
                               "已取关 0 个，结果未知 1 个，未发送 4 个。\n结果未知：账号1（UID 5001）\n"
                               "原因：已停止，未等到服务的回复\n"}),
    [](const ::testing::TestParamInfo<Resolver>& info) { return std::string(info.param.name); });

}  // namespace
