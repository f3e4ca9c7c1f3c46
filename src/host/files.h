// Host files of a directory, reached by their exact names relative to the
// directory's open handle. Which entry a CP/M name stands for (names resolve
// case-insensitively) is decided by the directory's listing above this layer.
// The guarded command script is never reached through these calls.
//
// Only plain names are accepted (see host_file_name_is_valid), so no name
// leads out of the directory by itself; a symbolic link the user placed in
// the directory is followed, wherever it points.
//
// Open files are unbuffered descriptors with explicit offsets: every write is
// in the host's hands when the call returns, so no way of ending the process
// can lose a record, and reads and writes may follow each other freely.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "host/directory_handle.h"
#include "host/guarded_file.h"

// A file size limit (ulimit -f) is a full disk to programs: the write that
// meets it reports so, instead of the signal ending the process with console
// output unwritten and a record in part. Called once at start.
void host_files_prepare();

struct HostFile {
    int descriptor = -1;
    bool read_only = false;  // opened for reading only: every write fails
    // The length as this process left it: taken at open and kept up to date
    // by every write and cut, so that no record costs a question to the host.
    uint64_t size = 0;
};

// A plain file name: not empty, not "." or "..", no '/', no control character,
// no DEL, no byte from 0x80 up, no wildcard '?' or '*'.
bool host_file_name_is_valid(const char* name);

// Opens an existing regular file for reading and writing; a read-only one
// (its owner has no write permission, or this process cannot write it) for
// reading only.
bool host_file_open(const HostDirectory& directory, const char* name, HostFile* file);
// Creates a new empty file, or empties an existing one; refuses a read-only
// file and any entry that is no regular file.
bool host_file_create(const HostDirectory& directory, const char* name, HostFile* file);
void host_file_close(HostFile* file);

// Bytes transferred at the offset: 0 at the end of the file (read) or when
// nothing could be written; -1 on a host error.
long host_file_read_at(const HostFile& file, uint32_t offset, uint8_t* buffer, size_t size);
long host_file_write_at(HostFile& file, uint32_t offset, const uint8_t* buffer, size_t size);

// A write of all the bytes or of none: when the host stops part way, the bytes
// it overwrote are put back and the file gets its old length again, so no
// partial record is ever left. A gap between the end of the file and the
// offset reads as zeros.
enum class HostWrite { done, no_space, refused };
HostWrite host_file_write_whole(HostFile& file, uint32_t offset, const uint8_t* buffer, size_t size);
// The length as the host has it now, which another process or another open
// of the same file may have changed; file.size takes it.
uint64_t host_file_current_size(HostFile& file);
// Cuts the file to `size` bytes; false when it is not longer than that, or
// was opened for reading only.
bool host_file_shorten(HostFile& file, uint64_t size);

// Removes a regular file; refuses a read-only one. A symbolic link is removed
// itself, never the file it leads to, also when it leads nowhere.
bool host_file_remove(const HostDirectory& directory, const char* name);
// Renames a regular file. The new name must be free as it is given: nothing
// is ever replaced, not even by a file that appears meanwhile. Whether
// another entry answers to it regardless of case is the caller's question.
bool host_rename_file(const HostDirectory& directory, const char* old_name, const char* new_name);
// Takes away or gives back the write permission of a regular file: with
// read_only, nobody may write it; without, its owner may.
bool host_file_set_read_only(const HostDirectory& directory, const char* name, bool read_only);

// What the directory's listing of a CP/M disk needs of a file: its size, and
// whether it is a regular file and a read-only one (as host_file_open decides).
struct HostFileFacts {
    uint64_t size = 0;
    bool is_regular = false;
    bool read_only = false;
    bool guarded = false;  // the command script, by its name or a link: out of reach
};
bool host_file_facts(const HostDirectory& directory, const char* name, HostFileFacts* facts);
// Only the size of a regular file: false for anything else.
bool host_regular_file_size(const HostDirectory& directory, const char* name, uint64_t* size);

// The facts of many files of one directory at one question each where the
// file's mode and owner decide: a file of this process's user (or any file,
// for root) with the owner's write bit is writable unless the file system is
// mounted read-only; only other files need the host's access check.
struct HostFactsSurvey {
    unsigned owner = 0;  // the process's effective user
    bool read_only_mount = false;
    HostGuardView guard;
};
HostFactsSurvey host_facts_survey(const HostDirectory& directory);
bool host_surveyed_file_facts(const HostDirectory& directory, const HostFactsSurvey& survey, const char* name,
                              HostFileFacts* facts);

// Orders names as the directory listing does: case-insensitively, then byte by
// byte, so that names differing only in case keep a fixed order. Inline: a
// listing of many names is sorted with it.
inline int host_compare_names(const std::string& a, const std::string& b) {
    auto fold = [](char c) { return uint8_t(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c); };
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        uint8_t x = fold(a[i]);
        uint8_t y = fold(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    int bytes = a.compare(b);
    return bytes < 0 ? -1 : (bytes == 0 ? 0 : 1);
}
bool host_names_equal_ignoring_case(const char* a, const char* b);
