#include "ChildProcess.h"

// The tests start no program beside themselves on Windows: the front and the fault server that
// would own one refuse to start there, so only their members' end is needed.
ChildProcess::~ChildProcess() = default;
