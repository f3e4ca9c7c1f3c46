// A small tmpfs mounted at a directory for a test of a full or small disk (we
// may mount as root; a test skips when mounted() is false), unmounted again at
// the end.
#pragma once
#include <sys/mount.h>

#include <filesystem>
#include <string>

class SmallDisk {
public:
    // `size` as tmpfs takes it: "16k", "2m", or bytes.
    SmallDisk(const std::string& path, const std::string& size) : path_(path) {
        std::filesystem::create_directory(path_);
        mounted_ = mount("tmpfs", path_.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
    }
    ~SmallDisk() {
        if (mounted_) umount2(path_.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool mounted() const { return mounted_; }

private:
    std::string path_;
    bool mounted_ = false;
};
