#include "Program.h"

// The resource bundle holding the window icon registers itself from its own unit's static
// initializer, before this function runs.
int main(int argc, char* argv[])
{
    return runProgram(argc, argv, ServiceSettings::compiledIn());
}
