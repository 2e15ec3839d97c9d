// Windows' end of the session (logoff, shutdown) reaching the running program, as Windows sends
// it: WM_QUERYENDSESSION to each of its top-level windows. Outside a batch it quits as usual;
// during one it holds the session, stops the batch, writes what the batch did to standard error
// and exits as after SIGTERM, without a word of the cookie.
#include "FaultListener.h"
#include "support/QuitScenario.h"
#include "support/TestService.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <csignal>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace quitscenario;

struct HandleClose {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleClose>;

std::wstring wide(const std::string& utf8)
{
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
    std::wstring out(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, out.data(), length);
    out.resize(out.size() - 1);
    return out;
}

// The child program on Windows' own platform (its windows are real windows, which the end of
// the session reaches), its standard error going to a file.
class Child {
public:
    Child(const std::string& baseUrl, const std::string& script)
        : errorFile_(::testing::TempDir() + "logoff-child-stderr-" + std::to_string(GetCurrentProcessId()))
    {
        SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        const Handle errors(CreateFileW(wide(errorFile_).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inheritable,
                                        CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (errors.get() == INVALID_HANDLE_VALUE)
            throw std::runtime_error("cannot create " + errorFile_);
        SetEnvironmentVariableW(L"QT_QPA_PLATFORM", L"windows");
        SetEnvironmentVariableW(L"TAVO_TEST_COOKIE", wide(cookie).c_str());
        std::wstring commandLine = L"\"" + wide(TAVO_SIGNAL_CHILD) + L"\" \"" + wide(baseUrl) + L"\" \""
            + wide(testsupport::certificateFile("ca.pem")) + L"\" " + wide(script);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = errors.get();
        startup.hStdError = errors.get();
        PROCESS_INFORMATION process{};
        const bool started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                            nullptr, &startup, &process);
        SetEnvironmentVariableW(L"TAVO_TEST_COOKIE", nullptr);
        if (!started)
            throw std::runtime_error("cannot start " + std::string(TAVO_SIGNAL_CHILD));
        CloseHandle(process.hThread);
        process_.reset(process.hProcess);
        id_ = process.dwProcessId;
    }

    ~Child()
    {
        if (!exitCode_) {
            TerminateProcess(process_.get(), 1);
            WaitForSingleObject(process_.get(), INFINITE);
        }
    }

    // What each of the child's visible top-level windows answered to WM_QUERYENDSESSION: TRUE
    // lets the session end, FALSE holds it. Empty if it has no window yet.
    std::vector<LRESULT> endSession() const
    {
        Query query{id_, {}};
        EnumWindows(&Child::askWindow, reinterpret_cast<LPARAM>(&query));
        return query.answers;
    }

    // The exit code, once the child has ended within `bound`.
    std::optional<DWORD> waitFor(std::chrono::milliseconds bound)
    {
        if (!exitCode_ && WaitForSingleObject(process_.get(), static_cast<DWORD>(bound.count())) == WAIT_OBJECT_0) {
            DWORD code = 0;
            GetExitCodeProcess(process_.get(), &code);
            exitCode_ = code;
        }
        return exitCode_;
    }

    std::string standardError() const { return fileText(errorFile_); }

private:
    struct Query {
        DWORD processId;
        std::vector<LRESULT> answers;
    };

    static BOOL CALLBACK askWindow(HWND window, LPARAM parameter)
    {
        auto* query = reinterpret_cast<Query*>(parameter);
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner != query->processId || !IsWindowVisible(window))
            return TRUE;
        DWORD_PTR answer = TRUE;
        if (SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, 5000, &answer))
            query->answers.push_back(static_cast<LRESULT>(answer));
        return TRUE;
    }

    std::string errorFile_;
    Handle process_;
    DWORD id_ = 0;
    std::optional<DWORD> exitCode_;
};

constexpr DWORD stoppedBySignalExitCode = 128 + SIGTERM;

// The second of five unfollows hangs; the session ends while it does.
TEST(ProgramLogoff, MidBatchHoldsTheSessionStopsWritesTheRecordAndExits)
{
    FaultListener listener(testsupport::trustedCertificates(), 5, {FaultListener::Fault::Hang, 1, false});
    Child child(listener.baseUrl(), "batch");
    ASSERT_TRUE(waitUntil([&] { return listener.sent().size() == 2; }, 60s)) << child.standardError();

    const auto asked = Clock::now();
    const std::vector<LRESULT> answers = child.endSession();
    const std::optional<DWORD> exitCode = child.waitFor(10s);

    ASSERT_FALSE(answers.empty()) << "no window of the program was found";
    EXPECT_EQ(answers.front(), FALSE) << "the session was let end while the batch ran";
    ASSERT_TRUE(exitCode) << "still running";
    EXPECT_LT(Clock::now() - asked, 3s);
    EXPECT_EQ(*exitCode, stoppedBySignalExitCode);
    const std::string record = child.standardError();
    EXPECT_NE(record.find(stoppedRecord), std::string::npos) << record;
    expectNoCookie(record);
    EXPECT_EQ(listener.sent().size(), 2u);
}

TEST(ProgramLogoff, OutsideABatchQuitsNormally)
{
    FaultListener listener(testsupport::trustedCertificates(), 5, {});
    Child child(listener.baseUrl(), "idle");
    // The group list, the account information, the avatar and the page.
    ASSERT_TRUE(waitUntil([&] { return listener.requestCount() == 4; }, 60s)) << child.standardError();
    ASSERT_FALSE(child.endSession().empty()) << "no window of the program was found";
    const std::optional<DWORD> exitCode = child.waitFor(10s);
    ASSERT_TRUE(exitCode) << "still running";
    EXPECT_EQ(*exitCode, 0u);
    expectNoCookie(child.standardError());
}

}  // namespace
