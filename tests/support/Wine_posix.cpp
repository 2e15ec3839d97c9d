#include "Wine.h"

bool runningUnderWine()
{
    return false;
}
