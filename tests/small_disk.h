// A small tmpfs mounted at a directory for a test of a full or small disk (we
// may mount as root; a test skips when mounted() is false), unmounted again at
// the end.
#pragma once
#include <sys/mount.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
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

// The drive directory at `path` of a case that runs on a full disk or under a
// file size limit: a 64k tmpfs, which `small` then holds, when `small_disk`; a
// plain directory otherwise. False when the tmpfs cannot be mounted here: the
// case, named `name`, is then left out, and says so.
inline bool make_drive(std::optional<SmallDisk>& small, const std::string& path, bool small_disk,
                       const char* name) {
    if (!small_disk) {
        std::filesystem::create_directory(path);
        return true;
    }
    small.emplace(path, "64k");
    if (small->mounted()) return true;
    std::printf("%s: cannot mount a small file system here, left out\n", name);
    return false;
}

// Fills the disk at `directory` with a file FILLER, 4,096 bytes at a time until
// a write fails: what is left is the room in the pages files already have.
inline void fill_up(const std::string& directory) {
    std::ofstream filler(directory + "/FILLER", std::ios::binary);
    std::string page(4096, 'x');
    for (int i = 0; i < 64 && filler.write(page.data(), std::streamsize(page.size())); ++i) filler.flush();
}
