#pragma once
// The test program's own operator new and delete (FreedBlocks.cpp, linked into the program): every
// block goes to malloc, and while a watcher is set, each block freed through delete is shown to it
// before it goes, with its usable size. Both halves are replaced together, so that the sanitizers'
// own new never meets this delete.

#include <cstddef>

using FreedBlockWatcher = void (*)(const unsigned char* block, std::size_t size);

// Shows the blocks freed to `watcher` for as long as it lives.
class FreedBlockWatch {
public:
    explicit FreedBlockWatch(FreedBlockWatcher watcher);
    ~FreedBlockWatch();
    FreedBlockWatch(const FreedBlockWatch&) = delete;
    FreedBlockWatch& operator=(const FreedBlockWatch&) = delete;
};
