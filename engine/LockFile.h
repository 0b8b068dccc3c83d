// The record-lock file beside a table ("A.db.lck"): a lock on one byte per
// rowid, held through an open file description, so that it is seen by every
// other program and by every other Table object of this one, and goes when
// the description is closed.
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
