#include "host/file_length.h"

#include <sys/types.h>
#include <unistd.h>

bool host_file_set_length(const HostFile& file, uint64_t length) {
    if (file.read_only || file.descriptor < 0) return false;
    return ftruncate(file.descriptor, off_t(length)) == 0;
}
