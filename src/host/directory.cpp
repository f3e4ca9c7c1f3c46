// Host directory enumeration as a Windows file system delivers it: every
// entry, "." and ".." included, sorted by name case-insensitively, filtered by
// the Windows wildcard rules.
#include "host/directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>

#include "host/files.h"

namespace {

// The Windows file system turns a pattern into an expression with three DOS
// wildcards before matching: '?' becomes DOS_QM, a '*' before a '.' becomes
// DOS_STAR, and a '.' before '?', '*' or the end becomes DOS_DOT. That is why
// "????????.COM" matches "A.COM" and "*." matches names without a type.
// The wildcards lie outside the byte range, so no byte of a name can pose as one.
constexpr int ANY_RUN = 0x100;   // '*': any run of characters
constexpr int DOS_STAR = 0x101;  // any run that does not take the last '.'
constexpr int DOS_QM = 0x102;    // one character, or nothing at a '.' or the end
constexpr int DOS_DOT = 0x103;   // a '.', or nothing at the end

using Expression = std::vector<int>;

Expression windows_expression(const char* pattern) {
    Expression expression;
    for (const char* p = pattern; *p != '\0'; ++p) {
        char next = p[1];
        if (*p == '?') {
            expression.push_back(DOS_QM);
        } else if (*p == '*') {
            expression.push_back(next == '.' ? DOS_STAR : ANY_RUN);
        } else if (*p == '.' && (next == '?' || next == '*' || next == '\0')) {
            expression.push_back(DOS_DOT);
        } else {
            expression.push_back(uint8_t(*p));
        }
    }
    return expression;
}

char fold(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

// Matching by positions (expression, name), each pair decided once, so that
// many '*' in a typed pattern cannot make it slow.
struct Matcher {
    const Expression& expr;
    const std::string& name;
    size_t last_dot;
    std::vector<int8_t> memo;  // -1 unknown, 0 no, 1 yes

    bool at(size_t e, size_t n) {
        int8_t& known = memo[e * (name.size() + 1) + n];
        if (known >= 0) return known == 1;
        bool result = decide(e, n);
        known = result ? 1 : 0;
        return result;
    }

    bool decide(size_t e, size_t n) {
        bool end = n == name.size();
        if (e == expr.size()) return end;
        switch (expr[e]) {
        case ANY_RUN: return at(e + 1, n) || (!end && at(e, n + 1));
        case DOS_STAR:
            return at(e + 1, n) || (!end && (last_dot == std::string::npos || n < last_dot) && at(e, n + 1));
        case DOS_QM:
            if (end || name[n] == '.') {
                size_t skip = e;
                while (skip < expr.size() && expr[skip] == DOS_QM) ++skip;
                return at(skip, n);
            }
            return at(e + 1, n + 1);
        case DOS_DOT:
            if (end) return at(e + 1, n);
            return name[n] == '.' && at(e + 1, n + 1);
        default: return !end && uint8_t(fold(name[n])) == uint8_t(fold(char(expr[e]))) && at(e + 1, n + 1);
        }
    }
};

// DOS dates count from 1980 to 2107; times outside are clamped to those ends.
void dos_date_time(time_t when, uint16_t* date, uint16_t* time) {
    struct tm utc {};
    if (gmtime_r(&when, &utc) == nullptr || utc.tm_year < 80) {
        *date = (1 << 5) | 1;
        *time = 0;
        return;
    }
    if (utc.tm_year > 207) {
        *date = uint16_t((127 << 9) | (12 << 5) | 31);
        *time = uint16_t((23 << 11) | (59 << 5) | 29);
        return;
    }
    *date = uint16_t(((utc.tm_year - 80) << 9) | ((utc.tm_mon + 1) << 5) | utc.tm_mday);
    *time = uint16_t((utc.tm_hour << 11) | (utc.tm_min << 5) | (utc.tm_sec / 2));
}

bool describe(int dir_fd, HostDirEntry* entry) {
    struct stat st;
    if (fstatat(dir_fd, entry->name.c_str(), &st, 0) != 0 &&
        fstatat(dir_fd, entry->name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return false;
    }
    entry->size = uint64_t(st.st_size);
    entry->device = uint64_t(st.st_dev);
    entry->inode = uint64_t(st.st_ino);
    entry->is_directory = S_ISDIR(st.st_mode);
    entry->is_regular = S_ISREG(st.st_mode);
    // Root can write anything, so the owner's write bit decides as well.
    entry->read_only = (st.st_mode & S_IWUSR) == 0 || faccessat(dir_fd, entry->name.c_str(), W_OK, 0) != 0;
    // A name beginning with '.' is hidden; "." and ".." are the directories
    // themselves, not hidden files.
    entry->hidden = entry->name[0] == '.' && entry->name != "." && entry->name != "..";
    dos_date_time(st.st_mtime, &entry->dos_date, &entry->dos_time);
    return true;
}

}  // namespace

bool host_pattern_matches(const char* pattern, const char* name) {
    Expression expression = windows_expression(pattern);
    std::string text = name;
    Matcher matcher{expression, text, text.rfind('.'),
                    std::vector<int8_t>((expression.size() + 1) * (text.size() + 1), -1)};
    return matcher.at(0, 0);
}

bool host_list_directory(const HostDirectory& directory, const char* pattern,
                         std::vector<HostDirEntry>* entries) {
    entries->clear();
    // A stream of its own, so that the handle stays open and unmoved.
    int descriptor = openat(directory.descriptor, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return false;
    DIR* stream = fdopendir(descriptor);
    if (stream == nullptr) {
        close(descriptor);
        return false;
    }
    while (struct dirent* found = readdir(stream)) {
        if (!host_pattern_matches(pattern, found->d_name)) continue;
        HostDirEntry entry;
        entry.name = found->d_name;
        describe(directory.descriptor, &entry);  // one that vanished meanwhile is listed without attributes
        entries->push_back(std::move(entry));
    }
    closedir(stream);
    std::sort(entries->begin(), entries->end(), [](const HostDirEntry& a, const HostDirEntry& b) {
        return host_compare_names(a.name, b.name) < 0;
    });
    return true;
}

bool host_describe_entry(const HostDirectory& directory, HostDirEntry* entry) {
    HostDirEntry fresh;
    fresh.name = entry->name;
    bool found = describe(directory.descriptor, &fresh);
    if (found) *entry = fresh;
    return found;
}
