// The record-lock file beside a table ("A.db.lck"): one byte per rowid under
// an open file description lock, seen by every other program and Table.
#pragma once

#include <cstdint>
#include <string>

namespace engine {

class LockFile {
public:
    LockFile() = default;
    ~LockFile() { Close(); }
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;

    void Close();
    // Takes (F_WRLCK) or releases (F_UNLCK) the lock of `rowid`, opening the
    // file at `path` on first use: 0 when done, EAGAIN when another
    // description holds it, else errno.
    int Set(const std::string& path, std::int64_t rowid, short type);

private:
    int fd_ = -1;
};

}  // namespace engine
