// Fuzzes the command processor's command lines: random text becomes the
// lines of a command script, run by ccp_loop on a drive that is a temporary
// directory. Lines whose command could reach host files outside the drive
// ("cd", "xtype") or run whatever is in memory ("save", "tpa") are left out;
// everything else runs as typed. The only file on the drive begins with a RET,
// so that a program made of it by "ren" returns at once.
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bdos/host_objects.h"
#include "ccp/ccp.h"
#include "console/streams.h"
#include "host/terminal.h"
#include "machine/machine.h"
#include "runner/boot.h"

namespace {

std::string drive;
std::string script_name;  // beside the drive, so that no command on the drive can reach it

bool starts_with_word(const std::string& line, const char* word) {
    size_t i = 0;
    while (i < line.size() && line[i] >= 0x01 && line[i] <= 0x20) ++i;
    for (const char* w = word; *w != '\0'; ++w, ++i)
        if (i >= line.size() || std::tolower(static_cast<unsigned char>(line[i])) != *w) return false;
    return true;
}

bool allowed(const std::string& line) {
    return !starts_with_word(line, "cd") && !starts_with_word(line, "xtype") && !starts_with_word(line, "save") &&
           !starts_with_word(line, "tpa");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (drive.empty()) {
        char pattern[] = "/tmp/cpmhost-fuzz-ccp-XXXXXX";
        if (mkdtemp(pattern) == nullptr) std::abort();
        static std::string root = pattern;
        drive = root + "/drive";
        mkdir(drive.c_str(), 0755);
        script_name = root + "/script.cpm";
        std::atexit([] {
            std::string remove = "rm -rf '" + root + "'";
            if (std::system(remove.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", root.c_str());
        });
    }
    if (chdir(drive.c_str()) != 0) std::abort();
    for (auto& path : drive_paths) path = drive;
    std::FILE* text = std::fopen("TEXT.TXT", "wb");
    std::fputs("\xC9hello\r\nworld\x1a", text);
    std::fclose(text);

    std::string script;
    std::string line;
    for (size_t i = 0; i <= size; ++i) {
        if (i == size || data[i] == '\n') {
            if (allowed(line)) script += line + "\n";
            line.clear();
        } else {
            line.push_back(char(data[i]));
        }
    }
    std::FILE* file = std::fopen(script_name.c_str(), "wb");
    std::fwrite(script.data(), 1, script.size(), file);
    std::fclose(file);

    host_objects_release_all();
    std::memset(ram, 0, sizeof ram);
    trace_setting = 0;
    // A new pointer each time: the command processor starts the script from its first line.
    static std::string autoexec;
    autoexec = script_name;
    autoexec_path = autoexec.c_str();
    host_script_keys("");
    streams_capture_start();
    for (int activation = 0; activation < 16; ++activation) {
        try {
            prepare_warm_boot();
            ccp_loop();
        } catch (const WarmRestartPoint&) {
            continue;
        } catch (const RestartPoint&) {
            break;
        } catch (const ProcessExit&) {
            break;  // "exit", or the end of the keys
        }
    }
    streams_capture_stop();
    if (chdir(drive.c_str()) != 0) std::abort();
    return 0;
}
