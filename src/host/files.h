// Host files of the current drive's directory, reached by plain names.
//
// Names resolve case-insensitively, as CP/M names do: the existing entry
// whose name equals the given one regardless of case is used, and where
// several differ only in case, the first in sorted order answers (always the
// same one, whatever case the name is given in). A new file gets the name
// exactly as given.
//
// Only plain names are accepted (see host_file_name_is_valid), so no name
// leads out of the current directory by itself; a symbolic link the user
// placed in the directory is followed, wherever it points.
//
// Open files are unbuffered descriptors with explicit offsets: every write is
// in the host's hands when the call returns, so no way of ending the process
// can lose a record, and reads and writes may follow each other freely.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// A file size limit (ulimit -f) is a full disk to programs: the write that
// meets it reports so, instead of the signal ending the process with console
// output unwritten and a record in part. Called once at start.
void host_files_prepare();

struct HostFile {
    int descriptor = -1;
    bool read_only = false;  // opened for reading only: every write fails
};

// A plain file name: not empty, not "." or "..", no '/', no control character,
// no DEL, no byte from 0x80 up, no wildcard '?' or '*'.
bool host_file_name_is_valid(const char* name);

// The existing entry of the current directory that the name resolves to.
bool host_resolve_file_name(const char* name, std::string* resolved);

// Opens an existing regular file for reading and writing; a read-only one
// (its owner has no write permission, or this process cannot write it) for
// reading only.
bool host_file_open(const char* name, HostFile* file);
// Creates a new empty file, or empties an existing one; refuses a read-only file.
bool host_file_create(const char* name, HostFile* file);
void host_file_close(HostFile* file);

// Bytes transferred at the offset: 0 at the end of the file (read) or when
// nothing could be written; -1 on a host error.
long host_file_read_at(const HostFile& file, uint32_t offset, uint8_t* buffer, size_t size);
long host_file_write_at(const HostFile& file, uint32_t offset, const uint8_t* buffer, size_t size);

// A write of all the bytes or of none: when the host stops part way, the bytes
// it overwrote are put back and the file gets its old length again, so no
// partial record is ever left. A gap between the end of the file and the
// offset reads as zeros.
enum class HostWrite { done, no_space, refused };
HostWrite host_file_write_whole(const HostFile& file, uint32_t offset, const uint8_t* buffer, size_t size);
bool host_file_size(const HostFile& file, uint64_t* size);
// Cuts the file to `size` bytes; false when it is not longer than that, or
// was opened for reading only.
bool host_file_shorten(const HostFile& file, uint64_t size);

// Removes a regular file; refuses a read-only one. A symbolic link is removed
// itself, never the file it leads to, also when it leads nowhere.
bool host_file_remove(const char* name);
// Renames a regular file, both names resolved as above. Refuses when the new
// name already resolves to another entry (nothing is ever replaced, not even
// by a file that appears meanwhile); a change of case alone is allowed.
bool host_rename_file(const char* old_name, const char* new_name);
// Takes away or gives back the write permission of a regular file: with
// read_only, nobody may write it; without, its owner may.
bool host_file_set_read_only(const char* name, bool read_only);

// Orders names as the directory listing does: case-insensitively, then byte by
// byte, so that names differing only in case keep a fixed order.
int host_compare_names(const std::string& a, const std::string& b);
bool host_names_equal_ignoring_case(const char* a, const char* b);
