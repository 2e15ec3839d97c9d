// One exchange: fetchTagPage against the stand-in over HTTPS on 127.0.0.1, side by side with a
// bare libcurl loop doing the same one-shot GET. Both trust the same authority file, the
// system bundle plus the test authority; a fresh connection on both sides for every exchange.
// A second baseline, a bare loop trusting the test authority alone, shows what the exchange
// costs when the file read on every handshake holds a single certificate.
#include "BareExchange.h"
#include "Measure.h"
#include "OpenCounter.h"
#include "ServiceClient.h"
#include "TrustStore.h"
#include "support/TestService.h"

#include <curl/curl.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr std::int64_t group = 101;
constexpr int page = 1;
constexpr int defaultRounds = 11;
constexpr int defaultExchangesPerRound = 10;
constexpr int trustStoreLoads = 5;
constexpr int watchedExchanges = 5;

struct Side {
    const char* name;
    std::function<std::string()> exchange;
    std::vector<double> wallPerExchange;
    std::vector<double> cpuPerExchange;
};

void runRound(Side& side, int exchanges)
{
    const double wall0 = wallSeconds();
    const double cpu0 = threadCpuSeconds();
    for (int i = 0; i < exchanges; ++i)
        side.exchange();
    side.cpuPerExchange.push_back((threadCpuSeconds() - cpu0) / exchanges);
    side.wallPerExchange.push_back((wallSeconds() - wall0) / exchanges);
}

// What a ServiceClient pays once, when it is made, for the trust store it shares with its exchanges.
double trustStoreLoadSeconds(const std::string& extraCaFile)
{
    std::vector<double> loads;
    for (int i = 0; i < trustStoreLoads; ++i) {
        const double start = wallSeconds();
        const TrustStore store(extraCaFile);
        loads.push_back(wallSeconds() - start);
    }
    return median(loads);
}

// Which trust files each side opens while it exchanges: the tool should open none.
void reportTrustFileOpens(std::vector<Side>& sides, const std::string& trustFile)
{
    OpenCounter benchCerts(trustFile);
    OpenCounter systemCerts("/etc/ssl/certs");
    std::printf("trust files opened during %d exchanges (inotify; other processes may add to /etc/ssl/certs):\n",
                watchedExchanges);
    for (Side& side : sides) {
        benchCerts.take();
        systemCerts.take();
        for (int i = 0; i < watchedExchanges; ++i)
            side.exchange();
        std::printf("  %-36s %3d x %s, %3d x /etc/ssl/certs/*\n", side.name, benchCerts.take(), trustFile.c_str(),
                    systemCerts.take());
    }
}

}  // namespace

int main(int argc, char* argv[])
try {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : defaultRounds;
    const int exchanges = argc > 2 ? std::atoi(argv[2]) : defaultExchangesPerRound;
    if (rounds < 1 || exchanges < 1) {
        std::fprintf(stderr, "usage: %s [rounds] [exchanges-per-round]\n", argv[0]);
        return 2;
    }
    curl_global_init(CURL_GLOBAL_DEFAULT);

    const std::string trustFile = TAVO_BENCH_TRUST_FILE;
    const std::string testAuthority = testsupport::certificateFile("ca.pem");
    testsupport::TestService tavo;
    const std::string cookie = tavo.cookie();
    const std::string userid = tavo.service.data().userId;
    ServiceSettings settings = tavo.settings();
    settings.extraCaFile = trustFile;

    const double systemLoadSeconds = trustStoreLoadSeconds("");
    const double loadSeconds = trustStoreLoadSeconds(trustFile);
    const ServiceClient client(settings);
    const BareRequest request{
        settings.apiBase + "/x/relation/tag?tagid=" + std::to_string(group) + "&pn=" + std::to_string(page) + "&ps=50",
        {"cookie: " + cookie, std::string("user-agent: ") + ServiceClient::userAgent,
         "referer: " + settings.profileBase + "/" + userid + "/fans/follow?tagid=0"},
        std::nullopt};

    std::vector<Side> sides = {
        {"fetchTagPage (tool)", [&] { return client.fetchTagPage(cookie, userid, group, page); }, {}, {}},
        {"bare libcurl, system+test CA file", [&] { return bareExchange(request, trustFile); }, {}, {}},
        {"bare libcurl, test CA file alone", [&] { return bareExchange(request, testAuthority); }, {}, {}},
    };
    const std::string expected = sides[1].exchange();
    for (Side& side : sides)
        if (side.exchange() != expected)
            throw std::runtime_error(std::string(side.name) + " got another reply than the bare loop");

    reportTrustFileOpens(sides, trustFile);
    for (int round = 0; round < rounds; ++round)
        for (std::size_t i = 0; i < sides.size(); ++i)
            runRound(sides[(i + static_cast<std::size_t>(round)) % sides.size()], exchanges);

    std::printf("\n== One exchange: %d rounds x %d exchanges per side, sides interleaved, medians ==\n", rounds,
                exchanges);
    std::printf("reply: %zu bytes; trust file: %s\n", expected.size(), trustFile.c_str());
    std::printf("one-time trust store load of a ServiceClient: %.1f ms with the system store alone (as the tool\n"
                "starts), %.1f ms with the system store and that file (as here)\n",
                systemLoadSeconds * 1e3, loadSeconds * 1e3);
    std::printf("%-36s %12s %18s\n", "side", "wall ms/exch", "client CPU ms/exch");
    for (const Side& side : sides)
        std::printf("%-36s %12.2f %18.2f\n", side.name, median(side.wallPerExchange) * 1e3,
                    median(side.cpuPerExchange) * 1e3);
    const auto ratio = [](const std::vector<double>& a, const std::vector<double>& b) { return median(a) / median(b); };
    std::printf("ratio tool / bare (same file):  wall %.2f  CPU %.2f   (goal: wall <= 1.10, better below 1)\n",
                ratio(sides[0].wallPerExchange, sides[1].wallPerExchange),
                ratio(sides[0].cpuPerExchange, sides[1].cpuPerExchange));
    std::printf("ratio tool / bare (test CA alone): wall %.2f  CPU %.2f\n",
                ratio(sides[0].wallPerExchange, sides[2].wallPerExchange),
                ratio(sides[0].cpuPerExchange, sides[2].cpuPerExchange));
    return 0;
}
catch (const std::exception& e) {
    std::fprintf(stderr, "exchange benchmark failed: %s\n", e.what());
    return 1;
}
