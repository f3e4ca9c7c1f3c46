// The process's current directory: the directory of the current CP/M drive.
#pragma once
#include <cstddef>

bool host_get_current_directory(char* buffer, size_t size);  // false: buffer left empty
bool host_set_current_directory(const char* path);
