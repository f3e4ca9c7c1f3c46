/*
 * Turns drive settings from the environment and the command line into one table of wishes, then
 * puts that table to use drive by drive. Both sources pass through the same parser, which only
 * splits the text and tells a directory from an image. Mounting and the final directory check come
 * afterwards, when it is settled which setting holds for each drive. A failure then either ends
 * the run or leaves the drive out, depending on the drive, the source and whether the image is in
 * use.
 */
#include "startup/drive_options.h"

#include <cctype>
#include <cstdlib>

#include "bdos/cpm_disk.h"
#include "bdos/drives.h"
#include "bdos/image_drives.h"
#include "console/streams.h"
#include "host/current_directory.h"
#include "host/disk_image.h"

namespace {

constexpr char ENVIRONMENT_PREFIX[] = "CPMHOST_DRIVE_";
constexpr char READ_ONLY_SUFFIX[] = ":ro";
constexpr char BAD_MAPPING[] = "Drive %c: %s: %s\n";
constexpr char BAD_OPTION[] = "Drive option %s: %s\n";
constexpr char LEFT_OUT[] = "Drive %c: is not mounted\n";

struct Mapping {
    bool given = false;
    // Decides how a failure counts: a bad mapping from an option can end the run, one from the
    // environment does so only for drive A.
    bool from_option = false;
    DriveMapping mapping;
};

bool ends_with(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Puts the mapping to use: false with *error when it cannot be.
bool set_up(Drives& drives, uint8_t drive, DriveMapping* mapping, std::string* error, bool* in_use) {
    *in_use = false;
    if (mapping->image.empty()) {
        std::string absolute;
        if (!host_absolute_directory(mapping->directory.c_str(), &absolute)) {
            *error = "no such directory";
            return false;
        }
        mapping->directory = absolute;
        return true;
    }
    if (image_drive_mount(drives, drive, mapping->image, mapping->format, mapping->read_only, error))
        return true;
    *in_use = *error == DISK_IMAGE_IN_USE || *error == DISK_IMAGE_IN_USE_WRITABLE;
    // The mount that holds it may be one of this session's own drives.
    for (uint8_t other = 0; *in_use && other < drive; ++other) {
        // Drives are set up from A upwards, so a mount made earlier in this layout has a lower
        // number. Only the message changes here; the failure still counts as in use.
        CpmDisk* disk = image_disk(drives, other);
        if (disk != nullptr && disk_image_is_file(disk->image, mapping->image)) {
            *error = std::string("drive ") + char('A' + other) + ": has it mounted";
        }
    }
    return false;
}

}  // namespace

bool parse_drive_option(const std::string& text, uint8_t* drive, DriveMapping* mapping, std::string* error) {
    // The least size of 3 refuses an empty path such as "B=".
    if (text.size() < 3 || text[1] != '=' || !std::isalpha(static_cast<unsigned char>(text[0]))) {
        *error = "not X=PATH";
        return false;
    }
    char letter = char(std::toupper(static_cast<unsigned char>(text[0])));
    if (letter > 'P') {
        *error = "drives are A to P";
        return false;
    }
    *drive = uint8_t(letter - 'A');
    *mapping = DriveMapping{};
    std::string path = text.substr(2);
    std::string absolute;
    // Tried before any colon is looked at, so an existing directory whose name holds a colon or
    // ends in ":ro" is still taken as a directory.
    if (host_absolute_directory(path.c_str(), &absolute)) {
        mapping->directory = path;
        return true;
    }
    if (ends_with(path, READ_ONLY_SUFFIX)) {
        mapping->read_only = true;
        // The suffix must go before the search for the last colon, which would otherwise take "ro"
        // as the format.
        path.erase(path.size() - std::char_traits<char>::length(READ_ONLY_SUFFIX));
    }
    // The last colon separates the format, so the file name may hold colons itself: "a:b.img:fmt"
    // gives the image "a:b.img" and the format "fmt".
    size_t colon = path.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == path.size()) {
        *error = mapping->read_only ? "an image needs FILE:FORMAT:ro"
                                    : "no such directory (an image needs FILE:FORMAT)";
        return false;
    }
    mapping->image = path.substr(0, colon);
    mapping->format = path.substr(colon + 1);
    return true;
}

bool lay_out_drives(Drives& drives, const std::vector<std::string>& options) {
    Mapping chosen[DRIVE_COUNT];
    for (int drive = 0; drive < DRIVE_COUNT; ++drive) {
        std::string variable = std::string(ENVIRONMENT_PREFIX) + char('A' + drive);
        const char* value = std::getenv(variable.c_str());
        if (value == nullptr || value[0] == '\0') continue;
        uint8_t parsed_drive = 0;
        std::string error;
        if (!parse_drive_option(std::string(1, char('A' + drive)) + "=" + value, &parsed_drive,
                                &chosen[drive].mapping, &error)) {
            err_printf("%s=%s: %s; it is left out\n", variable.c_str(), value, error.c_str());
            continue;
        }
        // Set only after a successful parse, so a mapping half filled by a failed one is ignored
        // below.
        chosen[drive].given = true;
    }
    bool usable = true;
    for (const std::string& option : options) {
        uint8_t drive = 0;
        DriveMapping mapping;
        std::string error;
        if (!parse_drive_option(option, &drive, &mapping, &error)) {
            err_printf(BAD_OPTION, option.c_str(), error.c_str());
            // The loop goes on, so that every bad option is reported in one run.
            usable = false;
            continue;
        }
        // Replaces the whole entry: an option beats the environment, and the last of several
        // options for the same drive wins.
        chosen[drive] = Mapping{true, true, mapping};
    }
    for (uint8_t drive = 0; drive < DRIVE_COUNT; ++drive) {
        // The old mount and mapping go first, so a drive without a setting, or whose setting
        // fails, keeps nothing from an earlier layout.
        image_drive_unmount(drives, drive);
        drives.drive[drive].mapping = DriveMapping{};
        Mapping& c = chosen[drive];
        if (!c.given) continue;
        std::string error;
        bool in_use = false;
        if (set_up(drives, drive, &c.mapping, &error, &in_use)) {
            drives.drive[drive].mapping = c.mapping;
            continue;
        }
        const std::string& what = c.mapping.image.empty() ? c.mapping.directory : c.mapping.image;
        err_printf(BAD_MAPPING, 'A' + drive, what.c_str(), error.c_str());
        // An image in use that an option asks for on drive B only leaves B out; the same failure
        // on drive A ends the run.
        if (drive == 0 || (c.from_option && !in_use)) {
            usable = false;
            continue;
        }
        // Not the start directory instead: the files meant for the image
        // must not land somewhere else.
        err_printf(LEFT_OUT, 'A' + drive);
        if (drive < STANDARD_DRIVES) drives.drive[drive].mapping.image = c.mapping.image;
    }
    return usable;
}
