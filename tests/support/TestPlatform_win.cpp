#include "TestPlatform.h"

#include <windows.h>

bool runningOnWindows()
{
    return true;
}

// Wine's ntdll has an export of its own that Windows' lacks.
bool runningUnderWine()
{
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}
