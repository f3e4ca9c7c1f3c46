// Host files of a directory, by name relative to its handle: unbuffered
// transfers at explicit offsets, with the length kept by the process.
#include "host/files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "host/guarded_file.h"

namespace {

char fold(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

bool mode_is_read_only(const HostDirectory& directory, const char* entry, const struct stat& st) {
    // Root can write anything, so the owner's write bit decides as well.
    return (st.st_mode & S_IWUSR) == 0 || faccessat(directory.descriptor, entry, W_OK, 0) != 0;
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
    file->size = uint64_t(st.st_size);
    return true;
}

// A name these calls may reach: a plain one, and not the guarded command script.
bool reachable(const HostDirectory& directory, const char* name) {
    return host_file_name_is_valid(name) && !host_is_guarded(directory, name);
}

// An existing regular file of the directory, looked at before it is opened.
bool regular_file_status(const HostDirectory& directory, const char* name, struct stat* st) {
    return reachable(directory, name) && fstatat(directory.descriptor, name, st, 0) == 0 &&
           S_ISREG(st->st_mode);
}

constexpr int OPEN_FLAGS = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

}  // namespace

void host_files_prepare() { signal(SIGXFSZ, SIG_IGN); }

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

bool host_file_open(const HostDirectory& directory, const char* name, HostFile* file) {
    struct stat st;
    if (!regular_file_status(directory, name, &st)) return false;
    bool read_only = mode_is_read_only(directory, name, st);
    int descriptor = openat(directory.descriptor, name, (read_only ? O_RDONLY : O_RDWR) | OPEN_FLAGS);
    if (descriptor < 0 && !read_only && (errno == EACCES || errno == EROFS || errno == EPERM)) {
        read_only = true;
        descriptor = openat(directory.descriptor, name, O_RDONLY | OPEN_FLAGS);
    }
    if (descriptor < 0) return false;
    return finish_open(descriptor, read_only, file);
}

bool host_file_create(const HostDirectory& directory, const char* name, HostFile* file) {
    if (!reachable(directory, name)) return false;
    struct stat st;
    if (fstatat(directory.descriptor, name, &st, 0) == 0 ||
        fstatat(directory.descriptor, name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (!S_ISREG(st.st_mode) || mode_is_read_only(directory, name, st)) return false;
        int descriptor = openat(directory.descriptor, name, O_RDWR | OPEN_FLAGS);
        if (descriptor < 0) return false;
        // Emptied only once it is known to be a regular file.
        if (!finish_open(descriptor, false, file)) return false;
        if (ftruncate(file->descriptor, 0) != 0) {
            host_file_close(file);
            return false;
        }
        file->size = 0;
        return true;
    }
    int descriptor = openat(directory.descriptor, name, O_RDWR | O_CREAT | O_EXCL | OPEN_FLAGS, 0666);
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

namespace {

// Writes the bytes at `offset` until the host has taken them all or stops
// taking them, and notes the file's new length: returns how many it took.
// `error` is the errno of a write that failed, 0 when none did (all taken, or
// a write took nothing).
size_t write_until_stopped(HostFile& file, uint32_t offset, const uint8_t* buffer, size_t size, int* error) {
    size_t done = 0;
    *error = 0;
    while (done < size) {
        ssize_t n = pwrite(file.descriptor, buffer + done, size - done, off_t(offset) + off_t(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n < 0) *error = errno;
            break;
        }
        done += size_t(n);
    }
    if (done > 0 && offset + uint64_t(done) > file.size) file.size = offset + uint64_t(done);
    return done;
}

}  // namespace

long host_file_write_at(HostFile& file, uint32_t offset, const uint8_t* buffer, size_t size) {
    if (file.read_only) return 0;
    int error = 0;
    size_t done = write_until_stopped(file, offset, buffer, size, &error);
    return error != 0 && done == 0 ? -1 : long(done);
}

namespace {

bool is_no_space(int error) { return error == ENOSPC || error == EDQUOT || error == EFBIG; }

// How far a failed write that ends the file may cut it back: to the old
// end, unless the stretch between that end and the write holds anything but
// zeros. This process's length may be behind the file's (another process
// appended meanwhile), and then what lies there is that process's records;
// zeros there are this write's own gap.
uint64_t cut_back_to(const HostFile& file, uint64_t old_size, uint32_t offset) {
    uint8_t block[4096];
    for (uint64_t at = old_size; at < offset;) {
        size_t count = size_t(std::min<uint64_t>(sizeof block, offset - at));
        long got = host_file_read_at(file, uint32_t(at), block, count);
        if (got <= 0) break;
        for (long i = 0; i < got; ++i) {
            if (block[i] != 0) return offset;
        }
        at += uint64_t(got);
    }
    return old_size;
}

// Takes back what a write that stopped part way did itself: the bytes it
// overwrote get their old values, and what it added past the old end of the
// file goes again, but only while its end is still the end of the file.
// Another process (a second cpmhost on the same directory) may have written
// the file meanwhile, and the records it wrote stay.
void undo_write(HostFile& file, uint32_t offset, size_t done, const std::vector<uint8_t>& old_bytes,
                uint64_t old_size) {
    size_t overwritten = std::min(done, old_bytes.size());
    if (overwritten > 0) host_file_write_at(file, offset, old_bytes.data(), overwritten);
    uint64_t end = uint64_t(offset) + done;
    if (end <= old_size) return;  // it added nothing
    file.size = old_size;
    struct stat st;
    if (fstat(file.descriptor, &st) == 0 && uint64_t(st.st_size) == end) {
        file.size = cut_back_to(file, old_size, offset);
        if (ftruncate(file.descriptor, off_t(file.size)) != 0) {
            // Nothing more can be done: the host refuses to shorten the file.
        }
    } else if (fstat(file.descriptor, &st) == 0) {
        file.size = uint64_t(st.st_size);
    }
}

}  // namespace

HostWrite host_file_write_whole(HostFile& file, uint32_t offset, const uint8_t* buffer, size_t size) {
    if (file.read_only) return HostWrite::refused;
    // The length this process knows: another process may have changed it, but
    // only the bytes this write covers are ever put back.
    uint64_t old_size = file.size;
    // The bytes the write will overwrite, to be put back if it stops part way.
    std::vector<uint8_t> old_bytes;
    if (offset < old_size) {
        size_t count = size_t(std::min<uint64_t>(size, old_size - offset));
        old_bytes.resize(count);
        long got = host_file_read_at(file, offset, old_bytes.data(), count);
        old_bytes.resize(got > 0 ? size_t(got) : 0);
    }
    int error = 0;
    size_t done = write_until_stopped(file, offset, buffer, size, &error);
    if (done == size) return HostWrite::done;
    undo_write(file, offset, done, old_bytes, old_size);
    // A write that takes nothing (no error): the host has no room.
    return error == 0 || is_no_space(error) ? HostWrite::no_space : HostWrite::refused;
}

uint64_t host_file_current_size(HostFile& file) {
    struct stat st;
    if (fstat(file.descriptor, &st) == 0) file.size = uint64_t(st.st_size);
    return file.size;
}

bool host_file_shorten(HostFile& file, uint64_t size) {
    if (file.read_only || size >= host_file_current_size(file)) return false;
    if (ftruncate(file.descriptor, off_t(size)) != 0) return false;
    file.size = size;
    return true;
}

bool host_file_remove(const HostDirectory& directory, const char* name) {
    if (!reachable(directory, name)) return false;
    int at = directory.descriptor;
    struct stat own;
    if (fstatat(at, name, &own, AT_SYMLINK_NOFOLLOW) != 0) return false;
    struct stat st;
    bool leads_somewhere = fstatat(at, name, &st, 0) == 0;
    // A link that leads nowhere (its file went first in the same delete) goes.
    if (S_ISLNK(own.st_mode) && !leads_somewhere) return unlinkat(at, name, 0) == 0;
    if (!leads_somewhere || !S_ISREG(st.st_mode)) return false;
    if (mode_is_read_only(directory, name, st)) return false;
    return unlinkat(at, name, 0) == 0;  // a link goes itself, never the file it leads to
}

bool host_rename_file(const HostDirectory& directory, const char* old_name, const char* new_name) {
    if (!reachable(directory, new_name)) return false;
    struct stat st;
    if (!regular_file_status(directory, old_name, &st)) return false;
    if (std::strcmp(old_name, new_name) == 0) return true;
    int at = directory.descriptor;
    // The host refuses an existing target itself, so a file created between
    // the caller's look-up and here is not replaced either.
    if (renameat2(at, old_name, at, new_name, RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without that kind of rename: a second link, then the old one goes.
    if (linkat(at, old_name, at, new_name, 0) != 0) return false;
    return unlinkat(at, old_name, 0) == 0;
}

bool host_file_set_read_only(const HostDirectory& directory, const char* name, bool read_only) {
    struct stat st;
    if (!regular_file_status(directory, name, &st)) return false;
    mode_t mode = st.st_mode & 07777;
    mode = read_only ? mode_t(mode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH)) : mode_t(mode | S_IWUSR);
    return fchmodat(directory.descriptor, name, mode, 0) == 0;
}

bool host_file_facts(const HostDirectory& directory, const char* name, HostFileFacts* facts) {
    struct stat st;
    if (fstatat(directory.descriptor, name, &st, 0) != 0) return false;
    facts->size = uint64_t(st.st_size);
    facts->is_regular = S_ISREG(st.st_mode);
    facts->read_only = facts->is_regular && mode_is_read_only(directory, name, st);
    facts->guarded = host_is_guarded(directory, name);
    return true;
}

bool host_regular_file_size(const HostDirectory& directory, const char* name, uint64_t* size) {
    struct stat st;
    if (fstatat(directory.descriptor, name, &st, 0) != 0 || !S_ISREG(st.st_mode)) return false;
    *size = uint64_t(st.st_size);
    return true;
}

HostFactsSurvey host_facts_survey(const HostDirectory& directory) {
    HostFactsSurvey survey;
    survey.owner = unsigned(geteuid());
    struct statvfs fs;
    survey.read_only_mount = fstatvfs(directory.descriptor, &fs) == 0 && (fs.f_flag & ST_RDONLY) != 0;
    survey.guard = host_guard_view(directory);
    return survey;
}

bool host_surveyed_file_facts(const HostDirectory& directory, const HostFactsSurvey& survey, const char* name,
                              HostFileFacts* facts) {
    struct stat st;
    if (fstatat(directory.descriptor, name, &st, 0) != 0) return false;
    facts->size = uint64_t(st.st_size);
    facts->is_regular = S_ISREG(st.st_mode);
    facts->guarded = host_guard_covers_name(survey.guard, name) ||
                     host_guard_covers_file(survey.guard, uint64_t(st.st_dev), uint64_t(st.st_ino));
    bool owner_may_write = (st.st_mode & S_IWUSR) != 0;
    if (!facts->is_regular || !owner_may_write || survey.read_only_mount) {
        facts->read_only = facts->is_regular;
    } else if (survey.owner == 0 || unsigned(st.st_uid) == survey.owner) {
        facts->read_only = false;
    } else {
        facts->read_only = faccessat(directory.descriptor, name, W_OK, 0) != 0;
    }
    return true;
}
