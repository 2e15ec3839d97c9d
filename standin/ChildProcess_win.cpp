#include "ChildProcess.h"

#include <winsock2.h>
#include <windows.h>

#include <cstdlib>
#include <stdexcept>

// The programs are Linux programs, which Wine starts on the Linux side of the machine without
// handing back a process: standin/beside_wine.py runs each, and the connection to it stands for the
// process. Wine's own functions for its paths are looked up, not linked: Windows has none.

namespace {

const char* const python = "/usr/bin/python3";
constexpr std::chrono::milliseconds answerWait{30000};
constexpr std::chrono::milliseconds endWait{5000};
constexpr int unknownEnd = 255;  // beside_wine.py went without telling the program's end

std::wstring wide(const std::string& utf8)
{
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), length);
    return out;
}

// Through void*: GetProcAddress's type is no function's own.
template <class Function>
Function wineFunction(const char* name)
{
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), name)));
}

// The Windows path (a drive of Wine's) of a Linux path; empty where there is none. Wine's
// converters allocate on the process heap.
std::wstring windowsPathOf(const std::string& linuxPath)
{
    using Convert = WCHAR*(CDECL*)(LPCSTR);
    const auto convert = wineFunction<Convert>("wine_get_dos_file_name");
    WCHAR* converted = convert ? convert(linuxPath.c_str()) : nullptr;
    if (!converted)
        return {};
    std::wstring path(converted);
    HeapFree(GetProcessHeap(), 0, converted);
    return path;
}

// One argument as Windows' reading of a command line gives it back: Wine splits the command line
// of a Linux program so.
std::wstring quoted(const std::wstring& argument)
{
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, L'\\');
    return out + L"\"";
}

std::string commandText(const std::vector<std::string>& command)
{
    std::string text;
    for (const std::string& word : command)
        text += (text.empty() ? "" : " ") + word;
    return text;
}

// Starts beside_wine.py with the command, and takes its connection.
LoopbackSocket startBesideWine(const std::vector<std::string>& command, const std::vector<std::string>& environment,
                               const std::string& logFile)
{
    const LoopbackSocket listener = LoopbackSocket::listening();
    std::vector<std::string> arguments{python, TAVO_BESIDE_WINE, std::to_string(listener.port()), childPath(logFile)};
    arguments.insert(arguments.end(), environment.begin(), environment.end());
    arguments.push_back("--");
    arguments.insert(arguments.end(), command.begin(), command.end());
    std::wstring commandLine;
    for (const std::string& argument : arguments)
        commandLine += (commandLine.empty() ? L"" : L" ") + quoted(wide(argument));
    const std::wstring program = windowsPathOf(python);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (program.empty() || !CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                           nullptr, &startup, &process))
        throw std::runtime_error("cannot start " + commandText(command) + " beside Wine");
    for (const HANDLE handle : {process.hProcess, process.hThread})
        if (handle)
            CloseHandle(handle);
    LoopbackSocket lifeline = listener.accepted(answerWait);
    if (!lifeline.valid())
        throw std::runtime_error("the Linux side did not start " + commandText(command));
    return lifeline;
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& command, const std::vector<std::string>& environment,
                           const std::string& logFile)
    : lifeline_(startBesideWine(command, environment, logFile))
{
}

ChildProcess::ChildProcess(const std::vector<std::string>& command, const std::string& logFile)
    : ChildProcess(command, {}, logFile)
{
}

// The Linux side kills the program's group once told, then closes the connection: awaited, so
// that the program is gone when this is.
ChildProcess::~ChildProcess()
{
    const auto socket = static_cast<SOCKET>(lifeline_.native());
    ::shutdown(socket, SD_SEND);
    char rest[64];
    while (lifeline_.readable(endWait) && ::recv(socket, rest, sizeof rest, 0) > 0) {
    }
}

bool ChildProcess::running()
{
    if (exitCode_ >= 0)
        return false;
    if (lifeline_.readable(std::chrono::milliseconds(0))) {
        char status[16] = {};
        const int got = ::recv(static_cast<SOCKET>(lifeline_.native()), status, sizeof status - 1, 0);
        exitCode_ = got > 0 ? std::atoi(status) : unknownEnd;
    }
    return exitCode_ < 0;
}

// Only Wine has a Linux side: its ntdll has an export of its own that Windows' lacks.
bool childProcessesRun()
{
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

std::string childPath(const std::filesystem::path& path)
{
    using Convert = char*(CDECL*)(LPCWSTR);
    const auto convert = wineFunction<Convert>("wine_get_unix_file_name");
    char* converted = convert ? convert(path.wstring().c_str()) : nullptr;
    if (!converted)
        throw std::runtime_error("no Linux path for " + path.u8string());
    std::string linuxPath(converted);
    HeapFree(GetProcessHeap(), 0, converted);
    return linuxPath;
}

bool childProgramPresent(const std::string& program)
{
    const std::wstring path = windowsPathOf(program);
    return !path.empty() && GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}
