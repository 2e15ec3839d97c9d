#pragma once

#include <filesystem>
#include <string>

// A new, private folder in the system's temporary folder for a program the tests run beside
// themselves (its configuration, logs and temporary files), removed with all it holds when it goes.
class ScratchFolder {
public:
    // `prefix` begins the folder's name; throws std::runtime_error if it cannot be made.
    explicit ScratchFolder(const std::string& prefix);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};
