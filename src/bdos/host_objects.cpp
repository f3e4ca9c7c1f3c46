// The table of host objects: a map from reference to object, and the names
// files were opened under since the last warm boot.
#include "bdos/host_objects.h"

#include <map>
#include <set>
#include <variant>

namespace {

using HostObject = std::variant<OpenFile, Enumeration>;

std::map<uint32_t, HostObject> objects;
uint32_t last_ref = 0;
std::set<FileKey> opened_names;

uint32_t fresh_ref() {
    do {
        ++last_ref;
    } while (last_ref == HOST_REF_NONE || last_ref == HOST_REF_NOT_FOUND || objects.count(last_ref) != 0);
    return last_ref;
}

void release(HostObject& object) {
    if (OpenFile* file = std::get_if<OpenFile>(&object)) host_file_close(&file->host);
}

// The reference of the file host_objects_file_of finds, or HOST_REF_NONE.
uint32_t file_ref_of(uint16_t fcb_address, const FileKey& key) {
    uint32_t elsewhere = HOST_REF_NONE;
    for (auto& [ref, object] : objects) {
        const OpenFile* file = std::get_if<OpenFile>(&object);
        if (file == nullptr || !(file->key == key)) continue;
        if (file->fcb_address == fcb_address) return ref;
        if (elsewhere == HOST_REF_NONE) elsewhere = ref;
    }
    return elsewhere;
}

void erase(uint32_t ref) {
    auto found = objects.find(ref);
    if (found == objects.end()) return;
    release(found->second);
    objects.erase(found);
}

}  // namespace

uint32_t host_objects_add_file(const OpenFile& file) {
    uint32_t ref = fresh_ref();
    objects.emplace(ref, file);
    opened_names.insert(file.key);
    return ref;
}

uint32_t host_objects_add_enumeration(Enumeration&& enumeration) {
    uint32_t ref = fresh_ref();
    objects.emplace(ref, std::move(enumeration));
    return ref;
}

Enumeration* host_objects_enumeration(uint32_t ref) {
    auto found = objects.find(ref);
    return found == objects.end() ? nullptr : std::get_if<Enumeration>(&found->second);
}

OpenFile* host_objects_file_of(uint16_t fcb_address, const FileKey& key) {
    auto found = objects.find(file_ref_of(fcb_address, key));
    return found == objects.end() ? nullptr : std::get_if<OpenFile>(&found->second);
}

bool host_objects_was_opened(const FileKey& key) { return opened_names.count(key) != 0; }

void host_objects_release(uint32_t ref) {
    auto found = objects.find(ref);
    if (found != objects.end() && std::holds_alternative<Enumeration>(found->second)) objects.erase(found);
}

void host_objects_release_file_of(uint16_t fcb_address, const FileKey& key) {
    uint32_t ref = file_ref_of(fcb_address, key);
    auto found = objects.find(ref);
    if (found != objects.end() && std::get<OpenFile>(found->second).fcb_address == fcb_address) erase(ref);
}

void host_objects_release_files_of(uint16_t fcb_address) {
    std::vector<uint32_t> refs;
    for (const auto& [ref, object] : objects) {
        const OpenFile* file = std::get_if<OpenFile>(&object);
        if (file != nullptr && file->fcb_address == fcb_address) refs.push_back(ref);
    }
    for (uint32_t ref : refs) erase(ref);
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
    opened_names.clear();
}

size_t host_objects_count() { return objects.size(); }
