// The record-lock file: one byte per rowid under an open file description lock.
#include "engine/LockFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace engine {

namespace {

// One byte at the rowid; negative rowids (legal in SQLite) fold into the
// top of the offset range, far above any rowid a table reaches.
off_t Offset(std::int64_t rowid) {
    if (rowid >= 0) return static_cast<off_t>(rowid);
    if (rowid == INT64_MIN) return INT64_MAX - 1;
    return static_cast<off_t>(INT64_MAX - 1 + rowid);
}

}  // namespace

void LockFile::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

int LockFile::Set(const std::string& path, std::int64_t rowid, short type) {
    if (fd_ < 0) {
        if (type == F_UNLCK) return 0;
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd_ < 0) return errno;
    }
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = Offset(rowid);
    fl.l_len = 1;
    fl.l_pid = 0;
    if (::fcntl(fd_, F_OFD_SETLK, &fl) == 0) return 0;
    return (errno == EACCES || errno == EAGAIN) ? EAGAIN : errno;
}

}  // namespace engine
