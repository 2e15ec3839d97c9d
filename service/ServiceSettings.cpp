/*
 * Takes the addresses and the extra authority from build-time macros; the rest keeps its defaults.
 */
#include "ServiceSettings.h"

ServiceSettings ServiceSettings::compiledIn()
{
    ServiceSettings settings;
    settings.apiBase = TAVO_API_BASE;
    settings.profileBase = TAVO_PROFILE_BASE;
    settings.extraCaFile = TAVO_CA_BUNDLE;
    return settings;
}
