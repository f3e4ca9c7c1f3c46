// A FIFO as the printer: ready while a reader takes the bytes, not ready when
// it is full or its reader has gone (which neither ends the process nor
// keeps it waiting), and ready again for the next reader.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "host/printer.h"

namespace {

std::string read_all(int fd) {
    std::string bytes;
    char buffer[4096];
    for (ssize_t got = read(fd, buffer, sizeof buffer); got > 0; got = read(fd, buffer, sizeof buffer))
        bytes.append(buffer, size_t(got));
    return bytes;
}

TEST(Printer, AFifoWhoseReaderComesAndGoes) {
    char pattern[] = "/tmp/cpmhost_printer_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    std::string fifo = std::string(pattern) + "/lp";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);

    EXPECT_EQ(host_printer_open(fifo.c_str()), PrinterOpen::waiting);
    EXPECT_FALSE(host_printer_ready());
    host_printer_write('-');  // dropped: nobody reads

    int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_TRUE(host_printer_ready());
    host_printer_write('a');
    EXPECT_EQ(read_all(reader), "a");

    // A reader that stops reading: once the FIFO is full the printer is not ready.
    int written = 0;
    while (host_printer_ready() && written < 1 << 20) {
        host_printer_write('f');
        ++written;
    }
    EXPECT_FALSE(host_printer_ready());
    host_printer_write('x');  // waits a little, then drops it
    EXPECT_EQ(read_all(reader), std::string(size_t(written), 'f'));

    close(reader);  // the reader goes: no SIGPIPE ends this process
    host_printer_write('b');
    EXPECT_FALSE(host_printer_ready());

    reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_TRUE(host_printer_ready());
    host_printer_write('c');
    EXPECT_EQ(read_all(reader), "c");
    close(reader);
    host_printer_close();
    std::filesystem::remove_all(pattern);
}

}  // namespace
