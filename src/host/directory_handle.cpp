// Open directory handles, their change stamps and their raw entry lists.
#include "host/directory_handle.h"

#include <dirent.h>
#include <fcntl.h>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

constexpr int64_t NS_PER_SECOND = 1000000000;
// Fine timestamps come from the kernel's coarse clock, which steps once per
// timer tick (at most 10 ms); whole-second file systems step by up to 2 s.
constexpr int64_t FINE_TIME_STEP_NS = 50 * 1000000;
constexpr int64_t COARSE_TIME_STEP_NS = 2 * NS_PER_SECOND + FINE_TIME_STEP_NS;

int64_t nanoseconds(const timespec& t) { return int64_t(t.tv_sec) * NS_PER_SECOND + t.tv_nsec; }

HostEntryKind kind_of_mode(mode_t mode) {
    if (S_ISREG(mode)) return HostEntryKind::regular;
    if (S_ISDIR(mode)) return HostEntryKind::directory;
    return HostEntryKind::other;
}

}  // namespace

HostDirectory host_process_directory() { return HostDirectory{AT_FDCWD}; }

bool host_directory_open(const HostDirectory& base, const char* path, HostDirectory* directory) {
    int descriptor = openat(base.descriptor, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return false;
    // Files in it must be reachable too, as entering it would require.
    if (faccessat(descriptor, ".", X_OK, 0) != 0) {
        close(descriptor);
        return false;
    }
    directory->descriptor = descriptor;
    return true;
}

bool host_directory_make(const HostDirectory& parent, const char* name) {
    if (mkdirat(parent.descriptor, name, 0777) == 0) return true;
    struct stat status;
    return errno == EEXIST && fstatat(parent.descriptor, name, &status, 0) == 0 && S_ISDIR(status.st_mode);
}

void host_directory_close(HostDirectory* directory) {
    if (directory->descriptor >= 0) close(directory->descriptor);
    directory->descriptor = -1;
}

bool host_directory_still_at(const HostDirectory& directory, const char* path) {
    struct stat held, named;
    return fstat(directory.descriptor, &held) == 0 && held.st_nlink > 0 && stat(path, &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

bool host_directory_real_path(const std::string& base_path, const std::string& path, std::string* real) {
    std::string joined = !path.empty() && path[0] == '/' ? path : base_path + "/" + path;
    char* resolved = realpath(joined.c_str(), nullptr);  // any length
    if (resolved == nullptr) return false;
    *real = resolved;
    std::free(resolved);
    return true;
}

bool host_directory_stamp(const HostDirectory& directory, HostDirectoryStamp* stamp) {
    struct stat st;
    if (fstat(directory.descriptor, &st) != 0) return false;
    stamp->modified_ns = nanoseconds(st.st_mtim);
    stamp->changed_ns = nanoseconds(st.st_ctim);
    stamp->size = uint64_t(st.st_size);
    stamp->links = uint64_t(st.st_nlink);
    stamp->inode = uint64_t(st.st_ino);
    stamp->device = uint64_t(st.st_dev);
    return true;
}

int64_t host_directory_time_step_ns(const HostDirectoryStamp& stamp) {
    bool whole_seconds = stamp.modified_ns % NS_PER_SECOND == 0 && stamp.changed_ns % NS_PER_SECOND == 0;
    return whole_seconds ? COARSE_TIME_STEP_NS : FINE_TIME_STEP_NS;
}

int64_t host_wall_clock_ns() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return nanoseconds(now);
}

bool host_directory_entries(const HostDirectory& directory, std::vector<HostNamedEntry>* entries) {
    entries->clear();
    // The stream gets a descriptor of its own: closing it leaves the handle open.
    int descriptor = openat(directory.descriptor, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return false;
    struct stat st;
    // About one entry for every 24 bytes the directory takes, so that a large
    // listing is not moved again and again as it grows.
    if (fstat(descriptor, &st) == 0) entries->reserve(size_t(st.st_size) / 24);
    DIR* stream = fdopendir(descriptor);
    if (stream == nullptr) {
        close(descriptor);
        return false;
    }
    while (struct dirent* found = readdir(stream)) {
        const char* name = found->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        HostNamedEntry entry;
        entry.name = name;
        switch (found->d_type) {
        case DT_REG: entry.kind = HostEntryKind::regular; break;
        case DT_DIR: entry.kind = HostEntryKind::directory; break;
        case DT_LNK:
        case DT_UNKNOWN:
            // Where the link leads, or a file system that does not say.
            host_entry_kind(directory, name, &entry.kind);
            break;
        default: entry.kind = HostEntryKind::other; break;
        }
        entries->push_back(std::move(entry));
    }
    closedir(stream);
    return true;
}

bool host_entry_kind(const HostDirectory& directory, const char* name, HostEntryKind* kind) {
    struct stat st;
    if (fstatat(directory.descriptor, name, &st, 0) != 0) {
        // A link that leads nowhere is still an entry of the directory.
        if (fstatat(directory.descriptor, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    }
    *kind = kind_of_mode(st.st_mode);
    return true;
}
