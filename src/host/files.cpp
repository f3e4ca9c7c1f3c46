// Host files of the current drive's directory: case-insensitive name
// resolution and unbuffered transfers at explicit offsets.
#include "host/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "host/guarded_file.h"

namespace {

char fold(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

bool mode_is_read_only(const char* entry, const struct stat& st) {
    // Root can write anything, so the owner's write bit decides as well.
    return (st.st_mode & S_IWUSR) == 0 || access(entry, W_OK) != 0;
}

// The open descriptor must be a regular file; anything else (a directory, a
// FIFO that would block, a device) is refused.
bool finish_open(int descriptor, bool read_only, HostFile* file) {
    struct stat st;
    if (fstat(descriptor, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(descriptor);
        return false;
    }
    int flags = fcntl(descriptor, F_GETFL);
    if (flags >= 0) fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK);
    file->descriptor = descriptor;
    file->read_only = read_only;
    return true;
}

constexpr int OPEN_FLAGS = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

// The entry of the current directory that the name resolves to, unless it is
// the guarded command script, which these calls never reach.
bool resolve_reachable(const char* name, std::string* entry) {
    return host_resolve_file_name(name, entry) && !host_is_guarded(".", entry->c_str());
}

}  // namespace

void host_files_prepare() { signal(SIGXFSZ, SIG_IGN); }

int host_compare_names(const std::string& a, const std::string& b) {
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = uint8_t(fold(a[i]));
        unsigned char y = uint8_t(fold(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

bool host_names_equal_ignoring_case(const char* a, const char* b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        if (fold(*a) != fold(*b)) return false;
    }
    return *a == *b;
}

bool host_file_name_is_valid(const char* name) {
    if (name == nullptr || name[0] == '\0') return false;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
    for (const char* p = name; *p != '\0'; ++p) {
        uint8_t c = uint8_t(*p);
        if (c < 0x20 || c >= 0x7F || c == '/' || c == '?' || c == '*') return false;
    }
    return true;
}

bool host_resolve_file_name(const char* name, std::string* resolved) {
    if (!host_file_name_is_valid(name)) return false;
    DIR* dir = opendir(".");
    if (dir == nullptr) return false;
    bool found = false;
    std::string best;
    while (struct dirent* entry = readdir(dir)) {
        if (!host_names_equal_ignoring_case(entry->d_name, name)) continue;
        std::string candidate = entry->d_name;
        if (!found || host_compare_names(candidate, best) < 0) best = candidate;
        found = true;
    }
    closedir(dir);
    if (found) *resolved = best;
    return found;
}

bool host_file_open(const char* name, HostFile* file) {
    std::string entry;
    if (!resolve_reachable(name, &entry)) return false;
    struct stat st;
    if (stat(entry.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    bool read_only = mode_is_read_only(entry.c_str(), st);
    int descriptor = open(entry.c_str(), (read_only ? O_RDONLY : O_RDWR) | OPEN_FLAGS);
    if (descriptor < 0 && !read_only && (errno == EACCES || errno == EROFS || errno == EPERM)) {
        read_only = true;
        descriptor = open(entry.c_str(), O_RDONLY | OPEN_FLAGS);
    }
    if (descriptor < 0) return false;
    return finish_open(descriptor, read_only, file);
}

bool host_file_create(const char* name, HostFile* file) {
    if (!host_file_name_is_valid(name) || host_is_guarded(".", name)) return false;
    std::string entry;
    if (host_resolve_file_name(name, &entry)) {
        if (host_is_guarded(".", entry.c_str())) return false;
        struct stat st;
        if (stat(entry.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
        if (mode_is_read_only(entry.c_str(), st)) return false;
        int descriptor = open(entry.c_str(), O_RDWR | OPEN_FLAGS);
        if (descriptor < 0) return false;
        // Emptied only once it is known to be a regular file.
        if (!finish_open(descriptor, false, file)) return false;
        if (ftruncate(file->descriptor, 0) != 0) {
            host_file_close(file);
            return false;
        }
        return true;
    }
    int descriptor = open(name, O_RDWR | O_CREAT | O_EXCL | OPEN_FLAGS, 0666);
    if (descriptor < 0) return false;
    return finish_open(descriptor, false, file);
}

void host_file_close(HostFile* file) {
    if (file->descriptor >= 0) close(file->descriptor);
    file->descriptor = -1;
}

long host_file_read_at(const HostFile& file, uint32_t offset, uint8_t* buffer, size_t size) {
    size_t done = 0;
    while (done < size) {
        ssize_t n = pread(file.descriptor, buffer + done, size - done, off_t(offset) + off_t(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return done > 0 ? long(done) : -1;
        if (n == 0) break;
        done += size_t(n);
    }
    return long(done);
}

long host_file_write_at(const HostFile& file, uint32_t offset, const uint8_t* buffer, size_t size) {
    if (file.read_only) return 0;
    size_t done = 0;
    while (done < size) {
        ssize_t n = pwrite(file.descriptor, buffer + done, size - done, off_t(offset) + off_t(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return done > 0 ? long(done) : -1;
        if (n == 0) break;
        done += size_t(n);
    }
    return long(done);
}

namespace {

bool is_no_space(int error) { return error == ENOSPC || error == EDQUOT || error == EFBIG; }

// Takes back what a write that stopped part way did itself: the bytes it
// overwrote get their old values, and what it added past the old end of the
// file goes again, but only while its end is still the end of the file.
// Another process (a second cpmhost on the same directory) may have written
// the file meanwhile, and the records it wrote stay.
void undo_write(const HostFile& file, uint32_t offset, size_t done, const std::vector<uint8_t>& old_bytes,
                uint64_t old_size) {
    size_t overwritten = std::min(done, old_bytes.size());
    if (overwritten > 0) host_file_write_at(file, offset, old_bytes.data(), overwritten);
    uint64_t end = uint64_t(offset) + done;
    if (end <= old_size) return;  // it added nothing
    struct stat st;
    if (fstat(file.descriptor, &st) == 0 && uint64_t(st.st_size) == end) {
        if (ftruncate(file.descriptor, off_t(old_size)) != 0) {
            // Nothing more can be done: the host refuses to shorten the file.
        }
    }
}

}  // namespace

HostWrite host_file_write_whole(const HostFile& file, uint32_t offset, const uint8_t* buffer, size_t size) {
    if (file.read_only) return HostWrite::refused;
    struct stat st;
    if (fstat(file.descriptor, &st) != 0) return HostWrite::refused;
    uint64_t old_size = uint64_t(st.st_size);
    // The bytes the write will overwrite, to be put back if it stops part way.
    std::vector<uint8_t> old_bytes;
    if (offset < old_size) {
        size_t count = size_t(std::min<uint64_t>(size, old_size - offset));
        old_bytes.resize(count);
        long got = host_file_read_at(file, offset, old_bytes.data(), count);
        old_bytes.resize(got > 0 ? size_t(got) : 0);
    }
    size_t done = 0;
    int error = 0;
    while (done < size) {
        ssize_t n = pwrite(file.descriptor, buffer + done, size - done, off_t(offset) + off_t(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = n < 0 ? errno : ENOSPC;  // a write that takes nothing: the host has no room
            break;
        }
        done += size_t(n);
    }
    if (done == size) return HostWrite::done;
    undo_write(file, offset, done, old_bytes, old_size);
    return is_no_space(error) ? HostWrite::no_space : HostWrite::refused;
}

bool host_file_size(const HostFile& file, uint64_t* size) {
    struct stat st;
    if (fstat(file.descriptor, &st) != 0) return false;
    *size = uint64_t(st.st_size);
    return true;
}

bool host_file_shorten(const HostFile& file, uint64_t size) {
    uint64_t now = 0;
    if (file.read_only || !host_file_size(file, &now) || size >= now) return false;
    return ftruncate(file.descriptor, off_t(size)) == 0;
}

bool host_file_remove(const char* name) {
    std::string entry;
    if (!resolve_reachable(name, &entry)) return false;
    struct stat own;
    if (lstat(entry.c_str(), &own) != 0) return false;
    struct stat st;
    bool leads_somewhere = stat(entry.c_str(), &st) == 0;
    // A link that leads nowhere (its file went first in the same delete) goes.
    if (S_ISLNK(own.st_mode) && !leads_somewhere) return unlink(entry.c_str()) == 0;
    if (!leads_somewhere || !S_ISREG(st.st_mode)) return false;
    if (mode_is_read_only(entry.c_str(), st)) return false;
    return unlink(entry.c_str()) == 0;  // a link goes itself, never the file it leads to
}

bool host_rename_file(const char* old_name, const char* new_name) {
    if (!host_file_name_is_valid(new_name) || host_is_guarded(".", new_name)) return false;
    std::string old_entry;
    if (!resolve_reachable(old_name, &old_entry)) return false;
    struct stat st;
    if (stat(old_entry.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    std::string existing;
    if (host_resolve_file_name(new_name, &existing)) {
        // Only the file itself may answer to the new name: nothing is replaced.
        if (existing != old_entry) return false;
        if (old_entry == new_name) return true;
        // A change of case alone: the new name is free as bytes.
    }
    // The host refuses an existing target itself, so a file created between
    // the look-up above and here is not replaced either.
    if (renameat2(AT_FDCWD, old_entry.c_str(), AT_FDCWD, new_name, RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without that kind of rename: a second link, then the old one goes.
    if (link(old_entry.c_str(), new_name) != 0) return false;
    return unlink(old_entry.c_str()) == 0;
}

bool host_file_set_read_only(const char* name, bool read_only) {
    std::string entry;
    if (!resolve_reachable(name, &entry)) return false;
    struct stat st;
    if (stat(entry.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    mode_t mode = st.st_mode & 07777;
    mode = read_only ? mode_t(mode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH)) : mode_t(mode | S_IWUSR);
    return chmod(entry.c_str(), mode) == 0;
}
