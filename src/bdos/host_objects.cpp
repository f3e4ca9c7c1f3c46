// The table of host objects: a map from reference to object, and the names
// files were opened under since the last warm boot.
#include "bdos/host_objects.h"

namespace {

// Keeps open host files and running searches in one map under counted references, together with
// the names files were added under. A reference comes from counting last_ref on, past the two
// reserved values and those still in the map, so even a wrapped counter hits no live object. Files
// are found by key and FCB address, searches by reference. A file is closed before its entry goes,
// while its name stays until the whole table is released.
uint32_t fresh_ref(HostObjects& table) {
    uint32_t& last_ref = table.last_ref;
    do {
        ++last_ref;
    } while (last_ref == HOST_REF_NONE || last_ref == HOST_REF_NOT_FOUND ||
             table.objects.count(last_ref) != 0);
    return last_ref;
}

void release(HostObject& object) {
    if (OpenFile* file = std::get_if<OpenFile>(&object)) host_file_close(&file->host);
}

// The reference of the file host_objects_file_of finds, or HOST_REF_NONE.
uint32_t file_ref_of(const HostObjects& table, uint16_t fcb_address, const FileKey& key) {
    // A file bound at the FCB's own address wins; otherwise the match with the lowest reference is
    // taken, as the map is walked in ascending order.
    uint32_t elsewhere = HOST_REF_NONE;
    for (auto& [ref, object] : table.objects) {
        const OpenFile* file = std::get_if<OpenFile>(&object);
        if (file == nullptr || !(file->key == key)) continue;
        if (file->fcb_address == fcb_address) return ref;
        if (elsewhere == HOST_REF_NONE) elsewhere = ref;
    }
    return elsewhere;
}

void erase(HostObjects& table, uint32_t ref) {
    std::map<uint32_t, HostObject>& objects = table.objects;
    auto found = objects.find(ref);
    if (found == objects.end()) return;
    release(found->second);
    objects.erase(found);
}

}  // namespace

uint32_t host_objects_add_file(HostObjects& table, const OpenFile& file) {
    std::map<uint32_t, HostObject>& objects = table.objects;
    uint32_t ref = fresh_ref(table);
    // The table holds a copy and closes the host file through it, so the caller must not close its
    // own.
    objects.emplace(ref, file);
    table.opened_names.insert(file.key);
    return ref;
}

uint32_t host_objects_add_enumeration(HostObjects& table, Enumeration&& enumeration) {
    std::map<uint32_t, HostObject>& objects = table.objects;
    uint32_t ref = fresh_ref(table);
    objects.emplace(ref, std::move(enumeration));
    return ref;
}

Enumeration* host_objects_enumeration(HostObjects& table, uint32_t ref) {
    std::map<uint32_t, HostObject>& objects = table.objects;
    auto found = objects.find(ref);
    return found == objects.end() ? nullptr : std::get_if<Enumeration>(&found->second);
}

OpenFile* host_objects_file_of(HostObjects& table, uint16_t fcb_address, const FileKey& key) {
    std::map<uint32_t, HostObject>& objects = table.objects;
    // When no file matches, the reference is HOST_REF_NONE, which is never a key in the map, so
    // find reaches the end. A returned pointer stays valid until its entry is erased, whatever
    // else is added.
    auto found = objects.find(file_ref_of(table, fcb_address, key));
    return found == objects.end() ? nullptr : std::get_if<OpenFile>(&found->second);
}

bool host_objects_was_opened(const HostObjects& table, const FileKey& key) {
    return table.opened_names.count(key) != 0;
}

void host_objects_release(HostObjects& table, uint32_t ref) {
    std::map<uint32_t, HostObject>& objects = table.objects;
    auto found = objects.find(ref);
    // A file's reference is passed over, since erasing its entry here would skip the close.
    if (found != objects.end() && std::holds_alternative<Enumeration>(found->second)) objects.erase(found);
}

void host_objects_release_file_of(HostObjects& table, uint16_t fcb_address, const FileKey& key) {
    std::map<uint32_t, HostObject>& objects = table.objects;
    uint32_t ref = file_ref_of(table, fcb_address, key);
    auto found = objects.find(ref);
    // The lookup may fall back on a file bound at another address; that one stays open for the FCB
    // that owns it.
    if (found != objects.end() && std::get<OpenFile>(found->second).fcb_address == fcb_address)
        erase(table, ref);
}

void host_objects_release_files_of(HostObjects& table, uint16_t fcb_address) {
    std::map<uint32_t, HostObject>& objects = table.objects;
    // The references are collected first because erasing inside the loop would invalidate its
    // iterator. One address can have several files, under different keys.
    std::vector<uint32_t> refs;
    for (const auto& [ref, object] : objects) {
        const OpenFile* file = std::get_if<OpenFile>(&object);
        if (file != nullptr && file->fcb_address == fcb_address) refs.push_back(ref);
    }
    for (uint32_t ref : refs) erase(table, ref);
}

void host_objects_end_enumerations(HostObjects& table) {
    std::map<uint32_t, HostObject>& objects = table.objects;
    for (auto it = objects.begin(); it != objects.end();) {
        if (std::holds_alternative<Enumeration>(it->second)) {
            it = objects.erase(it);
        } else {
            ++it;
        }
    }
}

void host_objects_release_all(HostObjects& table) {
    std::map<uint32_t, HostObject>& objects = table.objects;
    // With the map emptied afterwards, a second call, such as the destructor's after a reset,
    // closes nothing twice.
    for (auto& [ref, object] : objects) release(object);
    objects.clear();
    table.opened_names.clear();
}

size_t host_objects_count(const HostObjects& table) { return table.objects.size(); }

HostObjects::~HostObjects() { host_objects_release_all(*this); }

void HostObjects::reset() {
    host_objects_release_all(*this);
    last_ref = 0;
}
