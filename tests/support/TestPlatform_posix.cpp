#include "TestPlatform.h"

bool runningOnWindows()
{
    return false;
}

bool runningUnderWine()
{
    return false;
}
