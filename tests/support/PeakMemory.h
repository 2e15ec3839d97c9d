#pragma once

#include <cstddef>

namespace testsupport {

// The most memory this process has held resident at once since it started, in bytes. CTest runs
// each case in a process of its own, so within a case it is that case's peak.
std::size_t peakResidentBytes();

}  // namespace testsupport
