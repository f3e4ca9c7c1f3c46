#include "host/current_directory.h"

#include <unistd.h>

bool host_get_current_directory(char* buffer, size_t size) {
    if (size == 0) return false;
    if (getcwd(buffer, size) == nullptr) {
        buffer[0] = '\0';
        return false;
    }
    return true;
}

bool host_set_current_directory(const char* path) { return chdir(path) == 0; }
