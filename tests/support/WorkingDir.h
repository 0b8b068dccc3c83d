// Test helper: runs the rest of a scope in another working directory, as the
// program runs in the folder above its data folder.
#pragma once

#include <unistd.h>

#include <string>

namespace testsupport {

class WorkingDir {
public:
    explicit WorkingDir(const std::string& dir) {
        char cwd[4096];
        if (::getcwd(cwd, sizeof cwd)) old_ = cwd;
        ok_ = !old_.empty() && ::chdir(dir.c_str()) == 0;
    }
    ~WorkingDir() {
        if (ok_) (void)::chdir(old_.c_str());
    }
    WorkingDir(const WorkingDir&) = delete;
    WorkingDir& operator=(const WorkingDir&) = delete;
    bool Ok() const { return ok_; }

private:
    std::string old_;
    bool ok_ = false;
};

}  // namespace testsupport
