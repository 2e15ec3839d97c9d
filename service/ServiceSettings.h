#pragma once

#include <chrono>
#include <string>

// Where the service lives and how long an exchange may take. Fixed when the tool is built;
// tests construct their own to point at the stand-in service.
struct ServiceSettings {
    std::string apiBase;      // e.g. https://api.tavo.com, no trailing "/"
    std::string profileBase;  // e.g. https://space.tavo.com, no trailing "/"
    std::string extraCaFile;  // an extra authority to trust beside the system store; empty for none
    std::chrono::milliseconds connectTimeout{10000};
    std::chrono::milliseconds totalTimeout{30000};
    std::size_t maxBodyBytes = 32u * 1024u * 1024u;

    // The values compiled into this build.
    static ServiceSettings compiledIn();
};
