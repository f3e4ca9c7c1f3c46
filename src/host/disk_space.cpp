#include "host/disk_space.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "host/files.h"

bool host_free_space(const char* dir, uint64_t* bytes) {
    struct statvfs fs;
    if (statvfs(dir, &fs) != 0) return false;
    *bytes = uint64_t(fs.f_bavail) * uint64_t(fs.f_frsize);
    return true;
}

bool host_directory_is_writable(const char* dir) {
    struct stat st;
    if (stat(dir, &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    return (st.st_mode & S_IWUSR) != 0 && access(dir, W_OK) == 0;
}

bool host_list_sizes(const char* dir, std::vector<HostSizedEntry>* entries) {
    entries->clear();
    DIR* stream = opendir(dir);
    if (stream == nullptr) return false;
    int dir_fd = dirfd(stream);
    while (struct dirent* found = readdir(stream)) {
        if (std::strcmp(found->d_name, ".") == 0 || std::strcmp(found->d_name, "..") == 0) continue;
        HostSizedEntry entry;
        entry.name = found->d_name;
        struct stat st;
        if (fstatat(dir_fd, found->d_name, &st, 0) == 0) {
            entry.size = uint64_t(st.st_size);
            entry.is_regular = S_ISREG(st.st_mode);
        }
        entries->push_back(std::move(entry));
    }
    closedir(stream);
    std::sort(entries->begin(), entries->end(), [](const HostSizedEntry& a, const HostSizedEntry& b) {
        return host_compare_names(a.name, b.name) < 0;
    });
    return true;
}
