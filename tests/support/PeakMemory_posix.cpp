#include "PeakMemory.h"

#include <sys/resource.h>

namespace testsupport {

std::size_t peakResidentBytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<std::size_t>(usage.ru_maxrss) * 1024;  // Linux counts it in KiB
}

}  // namespace testsupport
