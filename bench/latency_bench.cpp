// The batch at a real network's round trip: the stand-in behind a latency proxy (40 ms round
// trip), one press of "一键取关" on 50 ticked rows plus its reload, by the build before the batch
// ran off the UI thread and kept its connection ("before") and by this one, side by side,
// alternating, a fresh stand-in and proxy each time; this build also over HTTP/2 through an nginx
// front, the proxy between the tool and the front (whose handshake the round-trip floor counts),
// the front next to the stand-in; then the longest stall of the event loop
// during a batch in which one unfollow hangs for 5 s, straight to the stand-in, so that the
// reload after the batch, which runs on the UI thread, costs no round trip of the proxy's.
// Each side is a child process (batch_child.cpp), handed the sample's cookie in its environment.
//
//   bench_latency BEFORE_CHILD [repetitions]
#include "LatencyProxy.h"
#include "Measure.h"
#include "NginxFront.h"
#include "support/TestService.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr int defaultRepetitions = 5;
constexpr std::chrono::milliseconds oneWay = 20ms;
constexpr double roundTripMs = 2.0 * 20;
constexpr int batchSize = 50;
constexpr int roundTripsNeeded = batchSize + 1 + 2;  // one per request and reload, TCP and TLS handshakes
constexpr double goalFactor = 1.1;
constexpr int hangingUnfollow = 10;  // the 11th unfollow hangs
constexpr std::chrono::milliseconds hang = 5000ms;
constexpr int hangRepetitions = 3;
constexpr double stallGoalMs = 50;

struct Run {
    double wallMs = 0;
    double stallMs = 0;
    std::size_t batchConnections = 0;  // connections that the batch's requests came on
};

struct Side {
    const char* name;
    std::string child;
    bool throughFront;
    std::vector<double> wall;
    std::vector<double> stall;
    std::vector<double> connections;
    std::vector<double> hangStall;
};

std::string siblingPath(const std::string& name)
{
    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        throw std::runtime_error("cannot find this executable's directory");
    const std::string path(self, static_cast<std::size_t>(length));
    return path.substr(0, path.rfind('/') + 1) + name;
}

Run runChild(const std::string& child, int proxyPort)
{
    const std::string command = "'" + child + "' https://127.0.0.1:" + std::to_string(proxyPort) + " '"
                                + testsupport::certificateFile("ca.pem") + "'";
    FILE* out = popen(command.c_str(), "r");
    if (!out)
        throw std::runtime_error("cannot start " + child);
    Run run;
    const int read = std::fscanf(out, "%lf %lf", &run.wallMs, &run.stallMs);
    if (pclose(out) != 0 || read != 2)
        throw std::runtime_error(child + " failed");
    return run;
}

// The connections of the batch's requests, as the stand-in or the front recorded them: from its
// first unfollow on.
template <typename Request>
std::size_t batchConnections(const std::vector<Request>& requests)
{
    std::set<decltype(Request::connection)> connections;
    bool inBatch = false;
    for (const Request& request : requests) {
        inBatch = inBatch || request.method == "POST";
        if (inBatch)
            connections.insert(request.connection);
    }
    return connections.size();
}

// The sample with round brackets for square ones in every name: the build before cut replies at
// the first bracket even inside a name. Both sides get the same data.
SampleData plainSample()
{
    SampleData data = SampleData::standard();
    const auto plain = [](std::string& name) {
        std::replace(name.begin(), name.end(), '[', '(');
        std::replace(name.begin(), name.end(), ']', ')');
    };
    for (SampleGroup& group : data.groups)
        plain(group.name);
    for (SampleAccount& account : data.accounts)
        plain(account.uname);
    return data;
}

// Both sides log in with the cookie of the sample served here, not the one of their own tree.
void handChildrenTheCookie()
{
    if (setenv("TAVO_BENCH_COOKIE", plainSample().cookie().c_str(), 1) != 0)
        throw std::runtime_error("cannot set the children's cookie");
}

Run measure(const std::string& child, std::optional<Fault> fault = std::nullopt)
{
    testsupport::TestService tavo(plainSample());
    if (fault)
        tavo.service.setFault("/x/relation/modify", *fault);
    const std::optional<LatencyProxy> proxy =
        fault ? std::nullopt : std::make_optional<LatencyProxy>(tavo.service.port(), oneWay);
    Run run = runChild(child, proxy ? proxy->port() : tavo.service.port());
    run.batchConnections = batchConnections(tavo.service.requests());
    return run;
}

Run measureThroughFront(const std::string& child)
{
    testsupport::TestService tavo(plainSample());
    const NginxFront front(testsupport::trustedCertificates(), testsupport::certificateFile("ca.pem"),
                           tavo.service.baseUrl());
    const LatencyProxy proxy(front.port(), oneWay);
    Run run = runChild(child, proxy.port());
    run.batchConnections = batchConnections(front.requests());
    for (const NginxFront::Request& request : front.requests())
        if (request.protocol != "HTTP/2.0")
            throw std::runtime_error("a request went to the front over " + request.protocol);
    return run;
}

Run measure(const Side& side)
{
    return side.throughFront ? measureThroughFront(side.child) : measure(side.child);
}

Fault hangingOnce()
{
    Fault fault;
    fault.skip = hangingUnfollow;
    fault.times = 1;
    fault.delay = hang;
    return fault;
}

}  // namespace

int main(int argc, char* argv[])
try {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s BEFORE_CHILD [repetitions]\n", argv[0]);
        return 2;
    }
    const int repetitions = argc > 2 ? std::atoi(argv[2]) : defaultRepetitions;
    handChildrenTheCookie();  // before any thread starts
    const std::string child = siblingPath("bench_batch_child");
    std::vector<Side> sides = {{"before (073ed79)", argv[1], false, {}, {}, {}, {}},
                               {"this build", child, false, {}, {}, {}, {}},
                               {"HTTP/2, front", child, true, {}, {}, {}, {}}};
    for (Side& side : sides)
        measure(side);  // warm-up: caches, fonts, the loader
    for (int rep = 0; rep < repetitions; ++rep) {
        for (std::size_t i = 0; i < sides.size(); ++i) {
            Side& side = sides[(i + static_cast<std::size_t>(rep)) % sides.size()];
            const Run run = measure(side);
            side.wall.push_back(run.wallMs);
            side.stall.push_back(run.stallMs);
            side.connections.push_back(static_cast<double>(run.batchConnections));
        }
    }
    const std::vector<Side*> straight = {&sides[0], &sides[1]};
    for (int rep = 0; rep < hangRepetitions; ++rep)
        for (Side* side : straight)
            side->hangStall.push_back(measure(side->child, hangingOnce()).stallMs);

    const double goalMs = goalFactor * roundTripsNeeded * roundTripMs;
    std::printf("\n== The batch at a %.0f ms round trip: 50 unfollows + reload, %d repetitions per side, medians ==\n",
                roundTripMs, repetitions);
    std::printf("%-18s %10s %14s %12s %16s\n", "side", "wall ms", "round trips", "connections",
                "longest stall ms");
    for (const Side& side : sides)
        std::printf("%-18s %10.0f %14.1f %12.0f %16.1f\n", side.name, median(side.wall),
                    median(side.wall) / roundTripMs, median(side.connections), median(side.stall));
    std::printf("ratio this build / before: %.2f\n", median(sides[1].wall) / median(sides[0].wall));
    std::printf("goal: <= %.1f x (%d round trips) = %.0f ms; this build: %.2f, over HTTP/2 through the front: %.2f"
                " of %d round trips\n",
                goalFactor, roundTripsNeeded, goalMs, median(sides[1].wall) / (roundTripsNeeded * roundTripMs),
                median(sides[2].wall) / (roundTripsNeeded * roundTripMs), roundTripsNeeded);
    std::printf("\n== Responsiveness: the 11th unfollow hangs for %lld ms, no proxy, %d runs per side ==\n",
                static_cast<long long>(hang.count()), hangRepetitions);
    for (const Side* side : straight)
        std::printf("%-18s longest stall of the event loop: median %.1f ms, worst %.1f ms\n", side->name,
                    median(side->hangStall), *std::max_element(side->hangStall.begin(), side->hangStall.end()));
    std::printf("goal: this build < %.0f ms\n", stallGoalMs);
    return 0;
}
catch (const std::exception& e) {
    std::fprintf(stderr, "latency benchmark failed: %s\n", e.what());
    return 1;
}
