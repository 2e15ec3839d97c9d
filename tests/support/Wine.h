#pragma once

// Whether this Windows program runs under Wine rather than Windows: a test whose subject Wine
// lacks (a Windows font, say) skips there, saying why. Always false on Linux.
bool runningUnderWine();
