#include "host/files.h"
#include "host/standard_streams.h"
#include "host/output.h"
#include "host/terminal.h"
#include "startup/startup.h"

int main(int argc, char** argv) {
    host_open_closed_standard_streams();  // before any file can take a standard descriptor
    host_files_prepare();
    int status = cpmhost_main(argc, argv);
    // Console output is buffered: what was written before the console was
    // opened (the usage text) leaves here.
    output_flush();
    return status;
}
