/*
 * Reads the peak working set from Windows' process counters.
 */
#include "PeakMemory.h"

#include <windows.h>

#include <psapi.h>

#include <stdexcept>

namespace testsupport {

std::size_t peakResidentBytes()
{
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    // A zero returned on failure would pass any upper limit, so failure throws.
    if (!K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters))
        throw std::runtime_error("cannot read the process's memory counters");
    return counters.PeakWorkingSetSize;
}

}  // namespace testsupport
