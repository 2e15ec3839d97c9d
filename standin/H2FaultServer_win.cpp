#include "H2FaultServer.h"

#include "ChildProcess.h"
#include "ScratchFolder.h"

#include <stdexcept>

// The HTTP/2 fault server runs on Debian's python3-h2 beside the Linux tests only; the Windows
// tests skip it.

bool H2FaultServer::supported()
{
    return false;
}

H2FaultServer::H2FaultServer(const StandInService::Certificates&, int, Signal, int)
{
    throw std::runtime_error("no HTTP/2 fault server on Windows");
}

H2FaultServer::~H2FaultServer() = default;

std::string H2FaultServer::baseUrl() const
{
    return {};
}

std::vector<H2FaultServer::Unfollow> H2FaultServer::unfollows() const
{
    return {};
}

std::vector<std::string> H2FaultServer::sent() const
{
    return {};
}

std::vector<std::string> H2FaultServer::applied() const
{
    return {};
}

std::vector<int> H2FaultServer::goawayConnections() const
{
    return {};
}
