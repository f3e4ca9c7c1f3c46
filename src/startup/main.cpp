#include "startup/startup.h"

int main(int argc, char** argv) { return cpmhost_main(argc, argv); }
