/*
 * Makes a folder under a random name in the constructor and deletes it in the destructor, so the
 * folder lives as long as the object.
 */
#include "ScratchFolder.h"

#include <random>
#include <stdexcept>
#include <system_error>

namespace {

constexpr int nameAttempts = 16;

}  // namespace

ScratchFolder::ScratchFolder(const std::string& prefix)
{
    std::random_device random;
    for (int attempt = 0; attempt < nameAttempts; ++attempt) {
        std::filesystem::path candidate =
            std::filesystem::temp_directory_path() / (prefix + "-" + std::to_string(random()));
        // create_directory reports false for a folder that is already there: only a new one is ours.
        std::error_code error;
        if (std::filesystem::create_directory(candidate, error)) {
            std::filesystem::permissions(candidate, std::filesystem::perms::owner_all, error);
            path_ = std::move(candidate);
            return;
        }
    }
    // Reached once 16 names have failed, whether they were taken or could not be created.
    throw std::runtime_error("cannot make a folder for " + prefix);
}

ScratchFolder::~ScratchFolder()
{
    // The error_code overload reports failure here instead of throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}
