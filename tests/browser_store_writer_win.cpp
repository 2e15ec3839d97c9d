// The writer of support/browser/StoreWriter.h: a browser holding its cookie store open and
// committing to it, in a process of its own.
#include "StoreWriter.h"

#include <sqlite3.h>
#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

std::string withSerial(std::string statements, long serial)
{
    for (std::string::size_type at; (at = statements.find("@N")) != std::string::npos;)
        statements.replace(at, 2, std::to_string(serial));
    return statements;
}

int write(const char* store, const std::string& statements, long checkpointEvery, std::chrono::milliseconds pause,
          StoreWriterShared& shared)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(store, &db) != SQLITE_OK)
        return storeWriterCannotOpen;
    sqlite3_busy_timeout(db, 1000);
    int exit = storeWriterStopped;
    for (long serial = 1; !shared.stop; ++serial) {
        shared.begun = serial;
        if (sqlite3_exec(db, ("BEGIN; " + withSerial(statements, serial) + "; COMMIT;").c_str(), nullptr, nullptr,
                         nullptr) != SQLITE_OK) {
            exit = storeWriterCommitFailed;
            break;
        }
        shared.committed = serial;
        if (checkpointEvery > 0 && serial % checkpointEvery == 0)
            sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
        std::this_thread::sleep_for(pause);
    }
    sqlite3_close(db);
    return exit;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 6)
        return storeWriterUsage;
    const auto mapping = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(std::strtoll(argv[5], nullptr, 10)));
    void* view = MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(StoreWriterShared));
    if (!view)
        return storeWriterUsage;
    const int exit = write(argv[1], argv[2], std::strtol(argv[3], nullptr, 10),
                           std::chrono::milliseconds(std::strtol(argv[4], nullptr, 10)),
                           *static_cast<StoreWriterShared*>(view));
    UnmapViewOfFile(view);
    return exit;
}
