// Placeholder until the file-system layer lands.
#include "host/directory.h"
bool host_pattern_matches(const char*, const char*) { return false; }
bool host_list_directory(const char*, const char*, std::vector<HostDirEntry>*) { return false; }
