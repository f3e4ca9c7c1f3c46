// Running cpmtools (mkfs.cpm, cpmcp, cpmls, fsck.cpm) from a test, and the
// files it reads and writes.
#pragma once
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace cpmtools_test {

struct Shell {
    int status = -1;
    std::string output;
};

// Runs a command line with its error stream joined to its output.
inline Shell shell(const std::string& command) {
    Shell result;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return result;
    std::array<char, 4096> chunk;
    size_t n;
    while ((n = fread(chunk.data(), 1, chunk.size(), pipe)) > 0) result.output.append(chunk.data(), n);
    int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// fsck.cpm's verdict on an image: empty when it finds it clean, else what it said.
inline std::string fsck_problems(const std::string& format, const std::string& image) {
    Shell checked = shell("fsck.cpm -n -f " + format + " " + image);
    if (checked.status == 0 && checked.output.find("Error") == std::string::npos) return "";
    return checked.output;
}

}  // namespace cpmtools_test
