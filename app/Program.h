#pragma once

#include "ServiceSettings.h"

#include <functional>

class Main;

// The tool as it starts and runs: core dumps off, high-DPI scaling, the application object, the
// font substitutes, the quit signals and the window, then the event loop, whose result it returns.
// `drive`, when given, acts on the shown window as a user would (a test's script).
int runProgram(int argc, char* argv[], ServiceSettings settings, const std::function<void(Main&)>& drive = {});
