// Test helper: a table file that the engine can only read, also for root
// (which the permission bits do not stop): made immutable while it lives.
// ReadOnly() tells whether that worked here.
#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace testsupport {

class ReadOnlyFile {
public:
    explicit ReadOnlyFile(std::string path) : path_(std::move(path)) {
        ::chmod(path_.c_str(), 0444);
        if (::access(path_.c_str(), W_OK) == 0) immutable_ = SetImmutable(true);
    }
    ~ReadOnlyFile() {
        if (immutable_) SetImmutable(false);
        ::chmod(path_.c_str(), 0666);
    }
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
    bool ReadOnly() const { return ::access(path_.c_str(), W_OK) != 0; }

private:
    bool SetImmutable(bool on) {
        const int fd = ::open(path_.c_str(), O_RDONLY);
        if (fd < 0) return false;
        int flags = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        return ok;
    }
    std::string path_;
    bool immutable_ = false;
};

}  // namespace testsupport
