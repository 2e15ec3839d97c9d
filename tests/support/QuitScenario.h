#pragma once

// What the tests that end a running program from outside (POSIX signals, Windows' end of the
// session) share: the child's cookie, what it must write after a batch is stopped, and waiting.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

namespace quitscenario {

using Clock = std::chrono::steady_clock;

inline const std::string sessionToken = "signal0test0session0value";
inline const std::string csrfToken = "signal0test0csrf0value";
inline const std::string cookie = "DedeUserID=42; tavo_session=" + sessionToken + "; tavo_jct=" + csrfToken;

// The record of five unfollows stopped while the second hangs.
inline const std::string stoppedRecord =
    "已取关 1 个，结果未知 1 个，未发送 3 个。\n"
    "结果未知：账号2（UID 5002）\n"
    "原因：已停止，未等到服务的回复\n"
    "账号1（UID 5001）\n";

inline bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds bound)
{
    const auto until = Clock::now() + bound;
    while (!condition()) {
        if (Clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// A file the child wrote, read as text (on Windows its CRLF line ends become "\n").
inline std::string fileText(const std::string& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void expectNoCookie(const std::string& text)
{
    EXPECT_EQ(text.find(sessionToken), std::string::npos);
    EXPECT_EQ(text.find(csrfToken), std::string::npos);
    EXPECT_EQ(text.find("tavo_session"), std::string::npos);
}

}  // namespace quitscenario
