#include "host/standard_streams.h"
#include "startup/startup.h"

int main(int argc, char** argv) {
    host_open_closed_standard_streams();  // before any file can take a standard descriptor
    return cpmhost_main(argc, argv);
}
