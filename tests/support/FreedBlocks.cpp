/*
 * Replaces the program's global allocation functions with malloc and free. The array, sized and
 * nothrow deletes all end in the plain one, which passes a non-null block to the one process-wide
 * watcher while its bytes are still readable.
 */
#include "FreedBlocks.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<FreedBlockWatcher> watcher{nullptr};

void showFreed(void* block)
{
    // Loaded once, so that a watch ending on another thread between the check and the call cannot
    // make this call null.
    const FreedBlockWatcher watching = watcher;
    if (block && watching)
        watching(static_cast<const unsigned char*>(block), malloc_usable_size(block));
}

}  // namespace

FreedBlockWatch::FreedBlockWatch(FreedBlockWatcher watching)
{
    watcher = watching;
}

FreedBlockWatch::~FreedBlockWatch()
{
    watcher = nullptr;
}

void* operator new(std::size_t size)
{
    // malloc(0) may return null, which would read as failure here.
    if (void* block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return std::malloc(size ? size : 1);
}
void operator delete(void* block) noexcept
{
    showFreed(block);
    std::free(block);
}
void operator delete[](void* block) noexcept
{
    operator delete(block);
}
void operator delete(void* block, std::size_t) noexcept
{
    operator delete(block);
}
void operator delete[](void* block, std::size_t) noexcept
{
    operator delete(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept
{
    operator delete(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept
{
    operator delete(block);
}
