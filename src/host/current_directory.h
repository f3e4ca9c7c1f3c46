// The process's own directory: where cpmhost was started, which no drive changes.
#pragma once
#include <string>

// The whole path, however long; false (and an empty path) when it cannot be read.
bool host_get_current_directory(std::string* path);
bool host_set_current_directory(const char* path);
// The absolute path of an existing directory the process may enter; false
// when `path` names none.
bool host_absolute_directory(const char* path, std::string* absolute);
