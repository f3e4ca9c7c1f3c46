// Fuzzes the command processor's command lines: random text becomes lines of
// the command script (the user's) and of a batch in $$$.SUB (a program's),
// run by ccp_loop on a drive that is a temporary directory. A line that
// begins with '>' goes into the batch, every other into the script. Every
// built-in runs, "cd", "xdir", "xtype", "save" and "tpa" included: batch lines
// as they are, script lines with host paths kept inside the drive's tree (a
// plain name, no '/', no ".."), as the user who wrote them chose. After each
// run nothing outside the drive directories may have changed: the files
// beside the drive, the folder that holds it, and the command script itself,
// which lies on the drive and is guarded from the programs.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bdos/drives.h"
#include "ccp/ccp.h"
#include "console/streams.h"
#include "host/guarded_file.h"
#include "host/key_state.h"
#include "host/terminal.h"
#include "machine/machine.h"

namespace {

constexpr char BATCH_MARK = '>';
constexpr size_t RECORD = 128;
const char SCRIPT_TEXT[] = "dir\n";  // what the guarded script holds before any line is added

std::string root;     // holds the drive and the files outside it
std::string drive;    // all four drives start here
std::string outside;  // files no drive directory shows
std::string script_name;

const std::map<std::string, std::string> OUTSIDE_FILES = {
    {"NOTE.TXT", "a file outside the drive\r\n"},
    {"KEEP.COM", "\xC9"},
};

bool starts_with_word(const std::string& line, const char* word, size_t* after) {
    size_t i = 0;
    while (i < line.size() && line[i] >= 0x01 && line[i] <= 0x20) ++i;
    for (const char* w = word; *w != '\0'; ++w, ++i)
        if (i >= line.size() || std::tolower(static_cast<unsigned char>(line[i])) != *w) return false;
    if (i < line.size() && static_cast<signed char>(line[i]) > 0x20) return false;
    *after = i;
    return true;
}

// A script line's host path stays inside the drive's tree: the user's own
// commands may go anywhere, and this one's are kept where the check can see them.
bool keeps_to_the_drive(const std::string& line) {
    for (const char* word : {"cd", "xdir", "xtype"}) {
        size_t after = 0;
        if (!starts_with_word(line, word, &after)) continue;
        std::string path = line.substr(after);
        return path.find('/') == std::string::npos && path.find("..") == std::string::npos &&
               path.find('~') == std::string::npos;
    }
    return true;
}

std::string read_file(const std::string& path) {
    std::string bytes;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return "<missing>";
    char buffer[4096];
    for (size_t got = std::fread(buffer, 1, sizeof buffer, file); got > 0;
         got = std::fread(buffer, 1, sizeof buffer, file))
        bytes.append(buffer, got);
    std::fclose(file);
    return bytes;
}

void write_file(const std::string& path, const std::string& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) std::abort();
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

std::vector<std::string> names_in(const std::string& directory) {
    std::vector<std::string> names;
    DIR* dir = opendir(directory.c_str());
    if (dir == nullptr) return names;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

// Each run starts on a drive of its own: what earlier runs saved is gone.
void remove_files_in(const std::string& directory) {
    for (const std::string& name : names_in(directory)) {
        std::string path = directory + "/" + name;
        struct stat st;
        if (lstat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) unlink(path.c_str());
    }
}

[[noreturn]] void escaped(const std::string& what) {
    std::fprintf(stderr, "a command line reached outside the drive directories: %s\n", what.c_str());
    std::abort();
}

void check_nothing_outside_changed() {
    if (names_in(root) != std::vector<std::string>{"drive", "outside"})
        escaped("the folder that holds the drive");
    std::vector<std::string> expected;
    for (const auto& [name, bytes] : OUTSIDE_FILES) expected.push_back(name);
    if (names_in(outside) != expected) escaped("the names beside the drive");
    for (const auto& [name, bytes] : OUTSIDE_FILES) {
        if (read_file(outside + "/" + name) != bytes) escaped(outside + "/" + name);
    }
    struct stat st;
    if (stat(script_name.c_str(), &st) != 0 || (st.st_mode & S_IWUSR) == 0)
        escaped("the command script's mode");
}

void set_up() {
    char pattern[] = "/tmp/cpmhost-fuzz-ccp-XXXXXX";
    if (mkdtemp(pattern) == nullptr) std::abort();
    root = pattern;
    drive = root + "/drive";
    outside = root + "/outside";
    mkdir(drive.c_str(), 0755);
    mkdir((drive + "/sub").c_str(), 0755);
    mkdir(outside.c_str(), 0755);
    for (const auto& [name, bytes] : OUTSIDE_FILES) write_file(outside + "/" + name, bytes);
    script_name = drive + "/autoexec.cpm";
    host_guard_file(script_name.c_str());
    std::atexit([] {
        std::string remove = "rm -rf '" + root + "'";
        if (std::system(remove.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", root.c_str());
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (root.empty()) set_up();
    if (chdir(drive.c_str()) != 0) std::abort();
    // Each input starts with a fresh machine, console and BDOS.
    auto machine = std::make_unique<Machine>();
    Console console{*machine};
    Bdos bdos{*machine, console};
    bdos.drives.reset(drive);
    remove_files_in(drive);
    remove_files_in(drive + "/sub");
    write_file(drive + "/TEXT.TXT", "\xC9hello\r\nworld\x1a");

    std::string script = SCRIPT_TEXT;
    std::vector<std::string> batch;
    std::string line;
    for (size_t i = 0; i <= size; ++i) {
        if (i == size || data[i] == '\n') {
            if (!line.empty() && line[0] == BATCH_MARK) {
                batch.push_back(line.substr(1, RECORD - 1));
            } else if (keeps_to_the_drive(line)) {
                script += line + "\n";
            }
            line.clear();
        } else {
            line.push_back(char(data[i]));
        }
    }
    write_file(script_name, script);
    // The batch tool's form: a record per line, length byte first, the first line last.
    std::string records;
    for (auto at = batch.rbegin(); at != batch.rend(); ++at) {
        std::string record(RECORD, '\0');
        record[0] = char(at->size());
        record.replace(1, at->size(), *at);
        records += record;
    }
    if (!batch.empty()) write_file(drive + "/$$$.SUB", records);

    // A program that "tpa" starts runs at full speed.
    host_full_speed_set(true);
    CommandProcessor ccp;
    ccp.autoexec_path = script_name.c_str();
    host_script_keys("");
    streams_capture_start();
    bool write_vectors = true;
    for (int activation = 0; activation < 16; ++activation) {
        try {
            write_vectors = ccp_activation(ccp, bdos, write_vectors);
        } catch (const RestartPoint&) {
            break;
        } catch (const ProcessExit&) {
            break;  // "exit", or the end of the keys
        }
    }
    streams_capture_stop();
    ccp.reset();  // closes the script
    if (chdir(drive.c_str()) != 0) std::abort();
    check_nothing_outside_changed();
    if (read_file(script_name) != script) escaped("the command script");
    return 0;
}
