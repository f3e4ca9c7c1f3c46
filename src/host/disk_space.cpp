#include "host/disk_space.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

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
