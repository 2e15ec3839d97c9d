#pragma once

// Starting the stand-in Tavo service for a test and pointing a ServiceClient at it.
// Link tavo_standin (it brings the test certificate directory, made by the build) and tavo_service.
//
//   TestService tavo;                                        // standard sample, free port
//   ServiceClient client(tavo.settings());                   // trusts the test authority
//   client.fetchTags(tavo.cookie(), "42");
//   tavo.service.requests();                                 // what arrived
//   tavo.service.setFault("/x/relation/tags", fault);        // misbehave from now on
//   ServiceClient impatient(tavo.settings(testsupport::shortTimeout));

#include "SampleData.h"
#include "ServiceSettings.h"
#include "StandInService.h"

#include <chrono>
#include <string>
#include <utility>

namespace testsupport {

// The profile address the tests expect in every referer.
inline const std::string profileBase = "https://space.tavo.com";

// Long enough for any exchange with the stand-in, so that only a scripted delay runs out.
inline constexpr std::chrono::milliseconds normalTimeout{10000};
// For time-out tests: set a delay fault longer than this.
inline constexpr std::chrono::milliseconds shortTimeout{300};

inline std::string certificateFile(const std::string& name)
{
    return std::string(TAVO_TEST_CERT_DIR) + "/" + name;
}

// Issued by the test authority that settingsFor() trusts.
inline StandInService::Certificates trustedCertificates()
{
    return {certificateFile("server.pem"), certificateFile("server.key")};
}

// Issued by an authority no test trusts.
inline StandInService::Certificates rogueCertificates()
{
    return {certificateFile("rogue-server.pem"), certificateFile("rogue-server.key")};
}

// Settings for a ServiceClient that talks to the service at `baseUrl`, trusting the test authority.
inline ServiceSettings settingsFor(const std::string& baseUrl, std::chrono::milliseconds totalTimeout = normalTimeout)
{
    ServiceSettings settings;
    settings.apiBase = baseUrl;
    settings.profileBase = profileBase;
    settings.extraCaFile = certificateFile("ca.pem");
    settings.totalTimeout = totalTimeout;
    return settings;
}

// A running stand-in, by default with the trusted certificate on a free port; stops when it goes
// out of scope.
struct TestService {
    explicit TestService(SampleData data = SampleData::standard(),
                         StandInService::Certificates certificates = trustedCertificates(), int port = 0)
        : service(std::move(data), std::move(certificates), port)
    {
    }

    ServiceSettings settings(std::chrono::milliseconds totalTimeout = normalTimeout) const
    {
        return settingsFor(service.baseUrl(), totalTimeout);
    }

    // The cookie of the sample's logged-in session.
    std::string cookie() const { return service.data().cookie(); }

    StandInService service;
};

}  // namespace testsupport
