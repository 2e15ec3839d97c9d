#pragma once

// The system the tests run on, where a test must know it: what it expects may be Windows' own,
// and a test whose subject Wine lacks (a Windows font, say) skips there, saying why.
bool runningOnWindows();
// Whether this Windows program runs under Wine rather than Windows; always false on Linux.
bool runningUnderWine();
