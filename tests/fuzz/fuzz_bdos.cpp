// Fuzzes bdos_call: a sequence of calls with random function numbers, DE
// values and FCB bytes at DE, on drives that are temporary directories holding
// awkward files: 8 MB and larger (sparse), short last records, names that
// differ only in case, and symbolic links (to files and a directory inside the
// drives, and one that leads nowhere). After every call it checks that no file
// inside the drives changed unless the call reported success for a function
// that changes files, and after every input that nothing outside the drives'
// directories was created, changed or removed. Drive E: is a small disk image
// (ibm-3740) holding a file of several extents and one in user 1: it too may
// change only by a call that reports success, and fsck.cpm must find it clean
// after every input.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "bdos/bdos.h"
#include "bdos/cpm_disk.h"
#include "bdos/disk_format.h"
#include "bdos/drives.h"
#include "bdos/image_drives.h"
#include "bdos/image_files.h"
#include "console/streams.h"
#include "host/terminal.h"
#include "machine/machine.h"
#include "runner/boot.h"

namespace {

std::string root;  // holds the four drive directories, the image and a directory outside them
constexpr uint8_t IMAGE_DRIVE = 4;  // E:
const char IMAGE_FORMAT[] = "ibm-3740";
const char IMAGE_NAME[] = "e.img";
std::string start_image;  // the image's bytes at the start of every input

std::string image_path() { return root + "/" + IMAGE_NAME; }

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

std::string read_whole(const std::string& path) {
    std::string content;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) content.append(buffer, n);
        std::fclose(file);
    }
    return content;
}

// A freshly formatted ibm-3740 disk (every byte 0xE5) with BIG.DAT, 300
// records in three extents, and ONE.TXT in user 1, written by the image's
// own file functions.
void make_start_image() {
    write_file(image_path(), std::string(77 * 26 * 128, char(0xE5)));
    DiskFormat format;
    CpmDisk disk;
    std::string error;
    if (!disk_format_find(IMAGE_FORMAT, nullptr, &format, &error) ||
        !cpm_disk_mount(image_path(), format, false, &disk, &error)) {
        std::fprintf(stderr, "the starting image: %s\n", error.c_str());
        std::abort();
    }
    const struct {
        const char* name;
        uint8_t user;
        int records;
    } files[] = {{"BIG     DAT", 0, 300}, {"ONE     TXT", 1, 1}};
    for (const auto& f : files) {
        uint8_t fcb[36] = {};
        std::memcpy(fcb + 1, f.name, 11);
        uint8_t record[128];
        if (image_make(disk, fcb, f.user) > 3) std::abort();
        for (int r = 0; r < f.records; ++r) {
            std::memset(record, 'a' + r % 26, sizeof record);
            if (image_write_sequential(disk, fcb, f.user, record) != 0) std::abort();
        }
        if (image_close(disk, fcb, f.user) > 3) std::abort();
    }
    cpm_disk_unmount(&disk);
    start_image = read_whole(image_path());
}

// fsck.cpm's verdict on the image, where cpmtools is installed.
void check_image_clean() {
    static const bool have_fsck = std::system("command -v fsck.cpm >/dev/null 2>&1") == 0;
    if (!have_fsck) return;
    std::string command = std::string("fsck.cpm -n -f ") + IMAGE_FORMAT + " " + image_path() + " 2>&1";
    std::string said;
    int status = -1;
    if (std::FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) said.append(buffer, n);
        status = pclose(pipe);
    }
    if (status != 0 || said.find("Error") != std::string::npos) {
        std::fprintf(stderr, "fsck.cpm finds the image damaged:\n%s", said.c_str());
        std::abort();
    }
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
    make_start_image();
}

void sparse_file(const std::string& path, off_t size) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ftruncate(fd, size) != 0) std::abort();
    if (pwrite(fd, "end", 3, size - 3) != 3) std::abort();
    close(fd);
}

// What a call may change is seen from outside by every entry's kind, mode,
// size, time of last change and link target, and by the contents of files
// small enough to read each time.
void drive_snapshot(std::map<std::string, std::string>* out) {
    out->clear();
    struct stat image {};
    stat(image_path().c_str(), &image);
    (*out)[image_path()] = std::to_string(image.st_size) + ":" + std::to_string(image.st_mtim.tv_sec) + "." +
                           std::to_string(image.st_mtim.tv_nsec) + ":" + read_whole(image_path());
    for (const char* drive : {"a", "b", "c", "d"}) {
        walk(root + "/" + drive, [out](const std::string& path, bool, unsigned) {
            struct stat st {};
            lstat(path.c_str(), &st);
            std::string state = std::to_string(st.st_mode) + ":" + std::to_string(st.st_size) + ":" +
                                std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
            if (S_ISLNK(st.st_mode)) {
                char target[256] = {};
                ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
                state += "->" + std::string(target, n > 0 ? size_t(n) : 0);
            } else if (S_ISREG(st.st_mode) && st.st_size <= 65536) {
                if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
                    char buffer[4096];
                    size_t n;
                    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) state.append(buffer, n);
                    std::fclose(file);
                }
            }
            (*out)[path] = state;
        });
    }
}

// The functions that may change files, and only when they report 0.
bool may_change_files(uint8_t function, uint16_t result) {
    switch (function) {
    case 16:  // close: a record count lowered in the last extent shortens the file
    case 22:  // make
        // On the image these report the entry's place in its directory record.
        return (result & 0xFF) <= 3;
    case 19:  // delete
    case 21:  // write sequential
    case 23:  // rename
    case 30:  // set file attributes
    case 34:  // write random
    case 40:  // write random with zero fill
        return (result & 0xFF) == 0;
    default: return false;
    }
}

// Fresh drives A: to D: with a few files, drive A current, a cold machine.
void set_up_drives(Bdos& bdos) {
    const char* names[] = {"a", "b", "c", "d"};
    for (int i = 0; i < STANDARD_DRIVES; ++i) {
        std::string dir = root + "/" + names[i];
        remove_tree(dir);
        mkdir(dir.c_str(), 0755);
        bdos.drives.drive[i].path = dir;
    }
    write_file(root + "/a/FOO.TXT", std::string(300, 'f'));
    write_file(root + "/a/bar.com", std::string(128, '\xC9'));
    write_file(root + "/a/LONGNAME.TEXT", "not 8.3");
    mkdir((root + "/a/SUBDIR").c_str(), 0755);
    write_file(root + "/b/B.DAT", std::string(16500, 'b'));
    // The largest CP/M file and beyond it.
    sparse_file(root + "/b/M8.DAT", off_t(8) << 20);
    sparse_file(root + "/b/M8PLUS.DAT", (off_t(8) << 20) + 300);
    sparse_file(root + "/c/G4.DAT", (off_t(1) << 32) + 128);
    // Short last records.
    write_file(root + "/a/PART.TXT", std::string(1000, 'p'));
    write_file(root + "/c/ONE.TXT", "x");
    // Names that differ only in case: one CP/M name, three host files.
    write_file(root + "/a/notes.txt", "lower");
    write_file(root + "/a/NOTES.TXT", "upper");
    write_file(root + "/a/Notes.Txt", "mixed");
    // Links inside the drives, to a file, across drives, to a directory, and to nothing.
    if (symlink("FOO.TXT", (root + "/a/LINK.TXT").c_str()) != 0 ||
        symlink("../b/B.DAT", (root + "/a/BLINK.DAT").c_str()) != 0 ||
        symlink("SUBDIR", (root + "/a/DIRLINK").c_str()) != 0 ||
        symlink("NOWHERE.TXT", (root + "/a/DANGLE.TXT").c_str()) != 0) {
        std::abort();
    }
    write_file(root + "/d/RO.TXT", "read only");
    chmod((root + "/d/RO.TXT").c_str(), 0444);
    // The image, as it was before every input, mounted as E:.
    write_file(image_path(), start_image);
    std::string error;
    if (!image_drive_mount(bdos.drives, IMAGE_DRIVE, image_path(), IMAGE_FORMAT, false, &error)) {
        std::fprintf(stderr, "drive E: %s\n", error.c_str());
        std::abort();
    }
    chdir(bdos.drives.drive[0].path.c_str());
    prepare_warm_boot(bdos.drives);
    bdos_call(bdos, 26, DEFAULT_DMA);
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
            name != "outside" && name != "SIBLING.TXT" && name != IMAGE_NAME) {
            std::fprintf(stderr, "unexpected entry %s beside the drives\n", name.c_str());
            std::abort();
        }
    }
    closedir(d);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (root.empty()) set_up_once();
    // Each input starts with a fresh machine, console and BDOS.
    auto machine = std::make_unique<Machine>();
    Console console{*machine};
    Bdos bdos{*machine, console};
    set_up_drives(bdos);

    // Each call: function, DE low, DE high, then 36 bytes written at DE first
    // (wrapping at the end of memory). The keys for console input come last.
    constexpr size_t CALL_SIZE = 3 + 36;
    size_t calls = size / CALL_SIZE;
    std::string keys(reinterpret_cast<const char*>(data + calls * CALL_SIZE), size % CALL_SIZE);
    host_script_keys(keys);
    streams_capture_start();
    std::map<std::string, std::string> before;
    std::map<std::string, std::string> after;
    drive_snapshot(&before);
    for (size_t n = 0; n < calls && n < 64; ++n) {
        const uint8_t* call = data + n * CALL_SIZE;
        uint16_t de = uint16_t(call[1] | call[2] << 8);
        for (int i = 0; i < 36; ++i) machine->ram[uint16_t(de + i)] = call[3 + i];
        uint16_t result = 0xFFFF;
        bool stop = false;
        try {
            result = bdos_call(bdos, call[0], de);
        } catch (const WarmRestartPoint&) {
            prepare_warm_boot(bdos.drives);
        } catch (const RestartPoint&) {
            stop = true;
        } catch (const ProcessExit&) {
            stop = true;
        }
        drive_snapshot(&after);
        if (after != before && !may_change_files(call[0], result)) {
            streams_capture_stop();
            std::fprintf(stderr, "function %u (result %04X) changed a file in the drives\n",
                         unsigned(call[0]), unsigned(result));
            std::abort();
        }
        before.swap(after);
        if (stop) break;
    }
    streams_capture_stop();
    check_outside_unchanged();
    check_image_clean();
    return 0;
}
