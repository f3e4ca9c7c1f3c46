/*
 * Sets an open file's length, updating the remembered size only after the host agrees.
 */
#include "host/file_length.h"

#include <sys/types.h>
#include <unistd.h>

bool host_file_set_length(HostFile& file, uint64_t length) {
    if (file.read_only || file.descriptor < 0) return false;
    if (ftruncate(file.descriptor, off_t(length)) != 0) return false;
    file.size = length;
    return true;
}
