/*
 * Reads, changes and resolves directories through POSIX calls, turning their failures into false.
 */
#include "host/current_directory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include <cerrno>
#include <vector>

bool host_get_current_directory(std::string* path) {
    path->clear();
    for (size_t size = 1024; size <= (size_t(1) << 24); size *= 2) {
        std::vector<char> buffer(size);
        if (getcwd(buffer.data(), size) != nullptr) {
            *path = buffer.data();
            return true;
        }
        // ERANGE means the buffer was too small, the one failure a doubled size can cure; 16 MiB
        // is the last size tried.
        if (errno != ERANGE) return false;
    }
    return false;
}

bool host_set_current_directory(const char* path) { return chdir(path) == 0; }

bool host_absolute_directory(const char* path, std::string* absolute) {
    struct stat status;
    if (stat(path, &status) != 0 || !S_ISDIR(status.st_mode) || access(path, X_OK) != 0) return false;
    // Given a null buffer, realpath allocates the result, which must be freed here after the copy.
    char* resolved = realpath(path, nullptr);
    if (resolved == nullptr) return false;
    *absolute = resolved;
    std::free(resolved);
    return true;
}
