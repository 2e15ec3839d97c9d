/*
 * Turns the front off on Windows: supported() is false and both constructors end in a throw, so no
 * object ever exists for baseUrl() or requests() to be called on. Their empty results merely
 * complete the class.
 */
#include "NginxFront.h"

#include "ChildProcess.h"
#include "ScratchFolder.h"

#include <stdexcept>

// Debian's nginx runs beside the Linux tests only; the Windows tests skip the front.

bool NginxFront::supported()
{
    return false;
}

NginxFront::NginxFront(const StandInService::Certificates& certificates, const std::string& caFile,
                       const std::string& originUrl)
    : NginxFront(certificates, caFile, originUrl, Options())
{
}

NginxFront::NginxFront(const StandInService::Certificates&, const std::string&, const std::string&, Options)
{
    throw std::runtime_error("no HTTP/2 front on Windows");
}

NginxFront::~NginxFront() = default;

std::string NginxFront::baseUrl() const
{
    return {};
}

std::vector<NginxFront::Request> NginxFront::requests() const
{
    return {};
}
