/*
 * Asks the host about free space and write permission through the directory's handle; a failed
 * query leaves `*bytes` untouched.
 */
#include "host/disk_space.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

bool host_free_space(const HostDirectory& directory, uint64_t* bytes) {
    struct statvfs fs;
    if (fstatvfs(directory.descriptor, &fs) != 0) return false;
    *bytes = uint64_t(fs.f_bavail) * uint64_t(fs.f_frsize);
    return true;
}

bool host_directory_is_writable(const HostDirectory& directory) {
    struct stat st;
    // Looking up "." also works for the AT_FDCWD handle, which plain fstat would reject.
    if (fstatat(directory.descriptor, ".", &st, 0) != 0 || !S_ISDIR(st.st_mode)) return false;
    return (st.st_mode & S_IWUSR) != 0 && faccessat(directory.descriptor, ".", W_OK, 0) == 0;
}
