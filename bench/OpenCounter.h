#pragma once

#include <string>

// Counts, through inotify, how often a file is opened, or for a directory any file in it, by any
// process, this one included. Used to check that an exchange reads no trust file.
class OpenCounter {
public:
    explicit OpenCounter(const std::string& path);
    ~OpenCounter();
    OpenCounter(const OpenCounter&) = delete;
    OpenCounter& operator=(const OpenCounter&) = delete;

    // The opens seen since the last call.
    int take();

private:
    int fd_;
};
