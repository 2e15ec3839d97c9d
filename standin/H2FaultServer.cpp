/*
 * Runs an HTTP/2 server as a child process and learns what it does from a log of one JSON object a
 * line. The constructor starts the child and polls the log until a line gives the port it listens
 * on. Afterwards each accessor reads the whole log again and picks lines by key, so a later call
 * can return more than an earlier one.
 */
#include "H2FaultServer.h"

#include "ChildProcess.h"
#include "ScratchFolder.h"
#include "LoopbackSocket.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace {

// Debian's interpreter, which python3-h2 serves; another python3 found first on PATH may lack it.
const char* const python = "/usr/bin/python3";
constexpr std::chrono::milliseconds startWait{10000};
constexpr std::chrono::milliseconds startLook{20};

// These words go to the server on its command line and must be the ones it knows.
const char* signalName(H2FaultServer::Signal signal)
{
    switch (signal) {
    case H2FaultServer::Signal::None: return "none";
    case H2FaultServer::Signal::RefusedStream: return "refused-stream";
    case H2FaultServer::Signal::GoawayBelow: return "goaway-below";
    case H2FaultServer::Signal::ResetAfter: return "reset-after";
    case H2FaultServer::Signal::DropMidStream: return "drop-mid-stream";
    case H2FaultServer::Signal::GoawayNoReply: return "goaway-no-reply";
    case H2FaultServer::Signal::Stall: return "stall";
    case H2FaultServer::Signal::GoawayGraceful: return "goaway-graceful";
    }
    return "none";
}

// A file that does not exist yet reads as empty text, which lets the constructor poll before the
// server has made its log.
std::string readFile(const std::filesystem::path& path)
{
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<nlohmann::json> events(const std::filesystem::path& log)
{
    std::vector<nlohmann::json> lines;
    std::istringstream text(readFile(log));
    for (std::string line; std::getline(text, line);) {
        // A line the server is still writing does not parse yet: it counts once it is whole.
        nlohmann::json event = nlohmann::json::parse(line, nullptr, false);
        // With exceptions turned off, parse marks a broken line as discarded instead of throwing.
        if (!event.is_discarded())
            lines.push_back(std::move(event));
    }
    return lines;
}

}  // namespace

bool H2FaultServer::supported()
{
    return childProcessesRun();
}

H2FaultServer::H2FaultServer(const StandInService::Certificates& certificates, int accounts, Signal signal,
                             int atUnfollow)
    : folder_(std::make_unique<ScratchFolder>("tavo-h2"))
{
    // Looked at first, so that a missing interpreter is reported with the packages to install.
    if (!childProgramPresent(python))
        throw std::runtime_error(std::string(python) + " is missing: install Debian's python3 and python3-h2");
    // The arguments are positional, so their order is a contract with the script. The folder
    // already exists here, as folder_ is initialized before this body runs.
    server_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{python, TAVO_H2_FAULT_SERVER, childPath(certificates.certFile),
                                 childPath(certificates.keyFile), std::to_string(accounts), signalName(signal),
                                 std::to_string(atUnfollow), childPath(eventLog())},
        errorLog().string());
    const auto deadline = std::chrono::steady_clock::now() + startWait;
    // Ends early if the child exits, so a server that fails at once does not cost the full ten
    // seconds.
    while (server_->running() && std::chrono::steady_clock::now() < deadline) {
        for (const nlohmann::json& event : events(eventLog()))
            if (event.contains("listening")) {
                port_ = event["listening"].get<int>();
                return;
            }
        std::this_thread::sleep_for(startLook);
    }
    // Carries the child's error output. The destructor does not run after this throw; the members
    // go in reverse order, so the child still ends before its folder.
    throw std::runtime_error("the HTTP/2 fault server did not start: " + readFile(errorLog()));
}

H2FaultServer::~H2FaultServer()
{
    server_.reset();  // before its folder goes
}

std::filesystem::path H2FaultServer::eventLog() const
{
    return folder_->path() / "events.jsonl";
}

std::filesystem::path H2FaultServer::errorLog() const
{
    return folder_->path() / "stderr.log";
}

std::string H2FaultServer::baseUrl() const
{
    return loopbackUrl(port_);
}

std::vector<H2FaultServer::Unfollow> H2FaultServer::unfollows() const
{
    std::vector<Unfollow> read;
    // A line with "unfollow" must also have "applied" and "connection", which are read without a
    // check.
    for (const nlohmann::json& event : events(eventLog()))
        if (event.contains("unfollow"))
            read.push_back({event["unfollow"].get<std::string>(), event["applied"].get<bool>(),
                            event["connection"].get<int>()});
    return read;
}

std::vector<std::string> H2FaultServer::sent() const
{
    std::vector<std::string> fids;
    // Keeps the log's order and its repeats: an account asked for twice is listed twice.
    for (const Unfollow& unfollow : unfollows())
        fids.push_back(unfollow.fid);
    return fids;
}

std::vector<std::string> H2FaultServer::applied() const
{
    std::vector<std::string> fids;
    // Relies on the server's own word for whether it acted, not on the signal chosen.
    for (const Unfollow& unfollow : unfollows())
        if (unfollow.applied)
            fids.push_back(unfollow.fid);
    return fids;
}

std::vector<int> H2FaultServer::goawayConnections() const
{
    std::vector<int> connections;
    // One entry for each logged GOAWAY, so a connection's number repeats if it is logged twice.
    for (const nlohmann::json& event : events(eventLog()))
        if (event.contains("goaway"))
            connections.push_back(event["goaway"].get<int>());
    return connections;
}
