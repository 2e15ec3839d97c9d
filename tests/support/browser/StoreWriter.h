#pragma once

// A browser's writer in a process of its own (Windows), as tests/browser_store_writer_win.cpp runs
// it: it holds a store open through SQLite and commits one statement list again and again, each
// time with its serial in place of "@N", until told to stop.
//
//   browser_store_writer STORE STATEMENTS CHECKPOINT_EVERY PAUSE_MS SHARED_HANDLE
//
// SHARED_HANDLE: an inherited handle to a file mapping that holds a StoreWriterShared, through
// which it tells each serial as it begins to commit it and once it has. It exits with 0 once told
// to stop, and with another code as soon as SQLite fails it.

#include <atomic>

struct StoreWriterShared {
    std::atomic<long> begun{0};  // the commit under way, which a reader may already see
    std::atomic<long> committed{0};
    std::atomic<bool> stop{false};
};

enum StoreWriterExit { storeWriterStopped = 0, storeWriterUsage = 1, storeWriterCannotOpen = 2, storeWriterCommitFailed = 3 };
