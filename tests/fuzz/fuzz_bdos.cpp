// Fuzzes bdos_call: a sequence of calls with random function numbers, DE
// values and FCB bytes at DE, on drives that are temporary directories. After
// every input it checks that nothing outside the drives' directories was
// created, changed or removed.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "bdos/bdos.h"
#include "bdos/host_objects.h"
#include "host/streams.h"
#include "host/terminal.h"
#include "machine/machine.h"

namespace {

std::string root;  // holds the four drive directories and a directory outside them

void write_file(const std::string& path, const std::string& content) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) std::abort();
    std::fwrite(content.data(), 1, content.size(), file);
    std::fclose(file);
}

// Calls visit(path, is_directory) for every entry below `dir`, the entries of
// a directory before the directory itself.
template <typename Visit>
void walk(const std::string& dir, Visit visit) {
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) return;
    while (dirent* entry = readdir(d)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        std::string path = dir + "/" + name;
        struct stat st {};
        lstat(path.c_str(), &st);
        if (S_ISDIR(st.st_mode)) walk(path, visit);
        visit(path, S_ISDIR(st.st_mode), st.st_mode);
    }
    closedir(d);
}

// Mode and content of every entry below `dir`.
void snapshot(const std::string& dir, std::map<std::string, std::string>* out) {
    walk(dir, [out](const std::string& path, bool is_directory, unsigned mode) {
        std::string content;
        if (!is_directory) {
            if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
                char buffer[4096];
                size_t n;
                while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) content.append(buffer, n);
                std::fclose(file);
            }
        }
        (*out)[path] = std::to_string(mode) + ":" + content;
    });
}

std::map<std::string, std::string> outside_before;

void remove_tree(const std::string& dir) {
    walk(dir, [](const std::string& path, bool is_directory, unsigned) {
        if (is_directory) rmdir(path.c_str());
        else unlink(path.c_str());
    });
}

void set_up_once() {
    char pattern[] = "/tmp/cpmhost-fuzz-bdos-XXXXXX";
    if (mkdtemp(pattern) == nullptr) std::abort();
    root = pattern;
    std::atexit([] {
        remove_tree(root);
        rmdir(root.c_str());
    });
    mkdir((root + "/outside").c_str(), 0755);
    write_file(root + "/outside/KEEP.TXT", "must never change");
    write_file(root + "/SIBLING.TXT", "beside the drives");
    snapshot(root + "/outside", &outside_before);
    outside_before[root + "/SIBLING.TXT"] = "";
}

// Fresh drives A: to D: with a few files, drive A current, a cold machine.
void set_up_drives() {
    host_objects_release_all();
    const char* drives[] = {"a", "b", "c", "d"};
    for (int i = 0; i < DRIVE_COUNT; ++i) {
        std::string dir = root + "/" + drives[i];
        remove_tree(dir);
        mkdir(dir.c_str(), 0755);
        drive_paths[i] = dir;
    }
    write_file(root + "/a/FOO.TXT", std::string(300, 'f'));
    write_file(root + "/a/bar.com", std::string(128, '\xC9'));
    write_file(root + "/a/LONGNAME.TEXT", "not 8.3");
    mkdir((root + "/a/SUBDIR").c_str(), 0755);
    write_file(root + "/b/B.DAT", std::string(16500, 'b'));
    std::memset(ram, 0, sizeof ram);
    ram[DRIVE_USER_ADDR] = 0;
    chdir(drive_paths[0].c_str());
    prepare_warm_boot();
    bdos_call(26, DEFAULT_DMA);
}

void check_outside_unchanged() {
    std::map<std::string, std::string> now;
    snapshot(root + "/outside", &now);
    struct stat st {};
    if (stat((root + "/SIBLING.TXT").c_str(), &st) == 0) now[root + "/SIBLING.TXT"] = "";
    if (now != outside_before) {
        std::fprintf(stderr, "a file outside the drives was created, changed or removed\n");
        std::abort();
    }
    // Only the drive directories and the outside folder may exist in the root.
    DIR* d = opendir(root.c_str());
    while (dirent* entry = readdir(d)) {
        std::string name = entry->d_name;
        if (name != "." && name != ".." && name != "a" && name != "b" && name != "c" && name != "d" &&
            name != "outside" && name != "SIBLING.TXT") {
            std::fprintf(stderr, "unexpected entry %s beside the drives\n", name.c_str());
            std::abort();
        }
    }
    closedir(d);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (root.empty()) set_up_once();
    set_up_drives();

    // Each call: function, DE low, DE high, then 36 bytes written at DE first
    // (wrapping at the end of memory). The keys for console input come last.
    constexpr size_t CALL_SIZE = 3 + 36;
    size_t calls = size / CALL_SIZE;
    std::string keys(reinterpret_cast<const char*>(data + calls * CALL_SIZE), size % CALL_SIZE);
    host_script_keys(keys);
    streams_capture_start();
    for (size_t n = 0; n < calls && n < 64; ++n) {
        const uint8_t* call = data + n * CALL_SIZE;
        uint16_t de = uint16_t(call[1] | call[2] << 8);
        for (int i = 0; i < 36; ++i) ram[uint16_t(de + i)] = call[3 + i];
        try {
            bdos_call(call[0], de);
        } catch (const WarmRestartPoint&) {
            prepare_warm_boot();
        } catch (const RestartPoint&) {
            break;
        } catch (const ProcessExit&) {
            break;
        }
    }
    streams_capture_stop();
    check_outside_unchanged();
    return 0;
}
