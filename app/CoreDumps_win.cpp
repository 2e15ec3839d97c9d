#include "CoreDumps.h"

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <memory>
#include <system_error>

// Windows' counterpart of the core-dump guard: no crash dump or report of the process, and no
// other process of the user reading its memory.
namespace {

// Only the system may do everything; the user (the owner rights, which also take away the owner's
// implicit right to change this list) may look the process up, wait for it and end it, but not
// read its memory, write it, debug it or duplicate its handles.
const wchar_t* const processAccess = L"D:P(A;;GA;;;SY)(A;;0x101001;;;OW)";

struct LocalFreeDeleter {
    void operator()(void* memory) const { LocalFree(memory); }
};

[[noreturn]] void throwLastError(const char* what)
{
    throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), what);
}

void restrictProcessAccess()
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(processAccess, SDDL_REVISION_1, &descriptor, nullptr))
        throwLastError("cannot describe the process's access rights");
    const std::unique_ptr<void, LocalFreeDeleter> owned(descriptor);
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL dacl = nullptr;
    if (!GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted))
        throwLastError("cannot read the process's access rights");
    const DWORD result = SetSecurityInfo(GetCurrentProcess(), SE_KERNEL_OBJECT,
                                         DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                         nullptr, nullptr, dacl, nullptr);
    if (result != ERROR_SUCCESS)
        throw std::system_error(static_cast<int>(result), std::system_category(),
                                "cannot keep other processes out of the process's memory");
}

}  // namespace

void forbidCoreDumps()
{
    // With no fault dialog, a crash does not call Windows Error Reporting, which would write a
    // dump (its LocalDumps setting) or send one.
    SetErrorMode(GetErrorMode() | SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    restrictProcessAccess();
}
