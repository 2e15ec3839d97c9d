#pragma once

#include "BodyCaps.h"

#include <chrono>
#include <string>
#include <vector>

// Where the service lives, how long an exchange may take and how much of a reply it reads. Fixed when the tool is built;
// tests construct their own to point at the stand-in service.
struct ServiceSettings {
    std::string apiBase;      // e.g. https://api.tavo.com, no trailing "/"
    std::string profileBase;  // e.g. https://space.tavo.com, no trailing "/"
    std::string extraCaFile;  // an extra authority to trust beside the system store; empty for none
    std::chrono::milliseconds connectTimeout{10000};
    std::chrono::milliseconds totalTimeout{30000};
    BodyCaps bodyCaps;
    // Tests only, empty in every build: "host:port:127.0.0.1" entries (libcurl's CURLOPT_RESOLVE)
    // through which the stand-in on this machine is reached by the service's own host names, as
    // browsers' cookies require; its certificate is still verified for that name.
    std::vector<std::string> pinnedHosts;

    // The values compiled into this build.
    static ServiceSettings compiledIn();
};
