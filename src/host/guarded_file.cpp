#include "host/guarded_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "host/current_directory.h"
#include "host/files.h"

namespace {

struct FileId {
    dev_t device = 0;
    ino_t inode = 0;
    bool known = false;
};

struct Guard {
    bool active = false;
    std::string path;  // absolute
    std::string name;  // the last part of the path
    FileId directory;
};
Guard guard;

FileId id_of(const char* path) {
    struct stat st;
    FileId id;
    if (stat(path, &st) != 0) return id;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    id.known = true;
    return id;
}

bool same(const FileId& a, dev_t device, ino_t inode) { return a.known && a.device == device && a.inode == inode; }

}  // namespace

void host_guard_file(const char* path) {
    guard = Guard{};
    if (path == nullptr || path[0] == '\0') return;
    std::string absolute = path;
    if (absolute[0] != '/') {
        std::string here;
        if (!host_get_current_directory(&here)) return;
        absolute = here + "/" + absolute;
    }
    size_t slash = absolute.rfind('/');
    guard.name = absolute.substr(slash + 1);
    guard.directory = id_of(slash == 0 ? "/" : absolute.substr(0, slash).c_str());
    guard.path = absolute;
    guard.active = true;
}

bool host_is_guarded(const char* dir, const char* name) {
    if (!guard.active) return false;
    if (host_names_equal_ignoring_case(name, guard.name.c_str())) {
        struct stat st;
        if (stat(dir, &st) == 0 && same(guard.directory, st.st_dev, st.st_ino)) return true;
    }
    FileId file = id_of(guard.path.c_str());
    struct stat st;
    int dir_fd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd < 0) return false;
    bool reached = file.known && fstatat(dir_fd, name, &st, 0) == 0 && same(file, st.st_dev, st.st_ino);
    close(dir_fd);
    return reached;
}

void host_drop_guarded(const char* dir, std::vector<HostDirEntry>* entries) {
    if (!guard.active) return;
    struct stat st;
    bool guarded_directory = stat(dir, &st) == 0 && same(guard.directory, st.st_dev, st.st_ino);
    FileId file = id_of(guard.path.c_str());
    auto guarded = [&](const HostDirEntry& entry) {
        if (guarded_directory && host_names_equal_ignoring_case(entry.name.c_str(), guard.name.c_str())) return true;
        return same(file, dev_t(entry.device), ino_t(entry.inode));
    };
    entries->erase(std::remove_if(entries->begin(), entries->end(), guarded), entries->end());
}
