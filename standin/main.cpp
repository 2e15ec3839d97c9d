// tavo-standin: the stand-in Tavo service on 127.0.0.1, for trying the tool by hand.
#include "LoginSite.h"
#include "SampleData.h"
#include "StandInService.h"

#include <pthread.h>

#include <chrono>
#include <csignal>
#include <iostream>
#include <stdexcept>
#include <string>

namespace {

constexpr int defaultPort = 8443;
constexpr const char* usage = "usage: tavo-standin [--port N] [--cert-dir DIR] [--unfollow-delay MS] [--url-host NAME]";

struct Options {
    int port = defaultPort;
    std::string certDir = TAVO_TEST_CERT_DIR;
    int unfollowDelayMs = 0;  // each unfollow answered this late, to watch a batch go
    std::string urlHost;      // the host in the addresses handed out, if not 127.0.0.1
};

Options parseOptions(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (i + 1 >= argc)
            throw std::invalid_argument(usage);
        const std::string value = argv[++i];
        if (name == "--port")
            options.port = std::stoi(value);
        else if (name == "--cert-dir")
            options.certDir = value;
        else if (name == "--unfollow-delay")
            options.unfollowDelayMs = std::stoi(value);
        else if (name == "--url-host")
            options.urlHost = value;
        else
            throw std::invalid_argument(usage);
    }
    return options;
}

void printWelcome(const StandInService& service, const Options& options, const SampleData& sample)
{
    std::cout << "Tavo stand-in listening on " << service.baseUrl() << "\n\n"
              << "Build the tool against it with:\n"
              << "  cmake -DTAVO_API_BASE=" << service.baseUrl() << " -DTAVO_CA_BUNDLE=" << options.certDir
              << "/ca.pem ...\n\n"
              << "Sample cookie to paste (fake values, for this stand-in only):\n  " << sample.cookie() << "\n\n"
              << "A browser that sends " << LoginSite::apiHost << ", " << LoginSite::profileHost << " and "
              << LoginSite::partnerHost << " to 127.0.0.1 and trusts " << options.certDir
              << "/ca.pem logs in at\n  " << LoginSite::loginUrl(service.port()) << "\n\n"
              << "Stop with Ctrl+C." << std::endl;
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        const Options options = parseOptions(argc, argv);
        // Blocked before the server's threads exist, so that they inherit the mask and only
        // sigwait below sees the signals.
        sigset_t stopSignals;
        sigemptyset(&stopSignals);
        sigaddset(&stopSignals, SIGINT);
        sigaddset(&stopSignals, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

        const SampleData sample = SampleData::standard();
        StandInService service(sample, {options.certDir + "/server.pem", options.certDir + "/server.key"},
                               options.port, options.urlHost);
        if (options.unfollowDelayMs > 0) {
            Fault slow;
            slow.delay = std::chrono::milliseconds(options.unfollowDelayMs);
            service.setFault("/x/relation/modify", slow);
        }
        printWelcome(service, options, sample);
        int received = 0;
        sigwait(&stopSignals, &received);
        std::cout << "Stopping." << std::endl;
    } catch (const std::exception& e) {
        std::cerr << "tavo-standin: " << e.what() << std::endl;
        return 1;
    }
    return 0;
}
