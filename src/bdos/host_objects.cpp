// The table behind host_ref values: a map from reference to object, so a
// stale, forged or garbage reference simply finds nothing.
#include "bdos/host_objects.h"

#include <algorithm>
#include <deque>
#include <map>
#include <variant>

#include "bdos/fcb.h"

namespace {

using HostObject = std::variant<OpenFile, Enumeration>;

std::map<uint32_t, HostObject> objects;
uint32_t last_ref = 0;

// References of files closed lately, newest last: a copy of an FCB made while
// its file was open still holds one.
constexpr size_t CLOSED_FILES_REMEMBERED = 256;
std::deque<uint32_t> closed_files;

uint32_t fresh_ref() {
    // References count up, so a closed one is not handed out again until the
    // count has gone all the way round.
    do {
        ++last_ref;
    } while (last_ref == HOST_REF_NONE || last_ref == HOST_REF_NOT_FOUND || last_ref == HOST_REF_CLOSED ||
             objects.count(last_ref) != 0);
    return last_ref;
}

void release(HostObject& object) {
    if (OpenFile* file = std::get_if<OpenFile>(&object)) host_file_close(&file->host);
}

}  // namespace

uint32_t host_objects_add_file(const OpenFile& file) {
    uint32_t ref = fresh_ref();
    objects.emplace(ref, file);
    return ref;
}

uint32_t host_objects_add_enumeration(Enumeration&& enumeration) {
    uint32_t ref = fresh_ref();
    objects.emplace(ref, std::move(enumeration));
    return ref;
}

OpenFile* host_objects_file(uint32_t ref) {
    auto found = objects.find(ref);
    return found == objects.end() ? nullptr : std::get_if<OpenFile>(&found->second);
}

Enumeration* host_objects_enumeration(uint32_t ref) {
    auto found = objects.find(ref);
    return found == objects.end() ? nullptr : std::get_if<Enumeration>(&found->second);
}

void host_objects_release(uint32_t ref) {
    auto found = objects.find(ref);
    if (found == objects.end()) return;
    if (std::holds_alternative<OpenFile>(found->second)) {
        if (closed_files.size() == CLOSED_FILES_REMEMBERED) closed_files.pop_front();
        closed_files.push_back(ref);
    }
    release(found->second);
    objects.erase(found);
}

bool host_objects_was_closed_file(uint32_t ref) {
    return std::find(closed_files.begin(), closed_files.end(), ref) != closed_files.end();
}

void host_objects_release_files_of(uint16_t fcb_address) {
    std::vector<uint32_t> refs;
    for (const auto& [ref, object] : objects) {
        const OpenFile* file = std::get_if<OpenFile>(&object);
        if (file != nullptr && file->fcb_address == fcb_address) refs.push_back(ref);
    }
    for (uint32_t ref : refs) host_objects_release(ref);
}

void host_objects_end_enumerations() {
    for (auto it = objects.begin(); it != objects.end();) {
        if (std::holds_alternative<Enumeration>(it->second)) {
            it = objects.erase(it);
        } else {
            ++it;
        }
    }
}

void host_objects_release_all() {
    for (auto& [ref, object] : objects) release(object);
    objects.clear();
    closed_files.clear();
}

size_t host_objects_count() { return objects.size(); }
