#pragma once

#include <cstddef>

// The most bytes of body, once any content coding is removed, that each exchange reads: each
// fitted to what its reply carries, so that the worst reply under it costs the window well under
// a second and 300 MB (bench 7). The body of a reply past its cap is neither read on nor parsed.
struct BodyCaps {
    // At most 1,000 groups (the window's bound) of some tens of bytes each; a real list is a few KB.
    std::size_t groupList = 1024 * 1024;
    // Cut for the avatar's address alone; a real one is a few KB.
    std::size_t accountInfo = 256 * 1024;
    // At most 1,000 records (the window's bound): 4 KB a record, where a real page of 50 is about
    // 13 KB.
    std::size_t page = 4 * 1024 * 1024;
    // The largest picture decoded, 4096 x 4096, holds a photograph in JPEG at ordinary quality;
    // WebP, the slowest decoder, takes about 0.6 s on the worst picture under it.
    std::size_t avatar = 4 * 1024 * 1024;
    // A real reply is under 1 KB.
    std::size_t unfollow = 64 * 1024;
};
