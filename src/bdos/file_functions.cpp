// Functions 15, 16, 19 and 22: open, close, delete and make, on host files of
// the FCB's drive directory.
#include <cstring>

#include "bdos/bdos.h"
#include "bdos/fcb.h"
#include "bdos/host_objects.h"
#include "bdos/search.h"
#include "host/files.h"
#include "host/streams.h"
#include "machine/machine.h"

char* make_upper(char* text) {
    for (char* p = text; *p != '\0'; ++p) {
        if (*p >= 'a' && *p <= 'z') *p = char(*p - 'a' + 'A');
    }
    return text;
}

namespace {

// A host file by the FCB's name, opened or created on the FCB's drive.
// The reference goes into bytes 16 to 19; 0 when the host refused.
bool bind_host_file(Fcb fcb, bool (*host_call)(const char*, HostFile*)) {
    char name[HOST_NAME_SIZE];
    // Only a name that a search can show again is used.
    bool whole = fcb_host_name_whole(name, fcb) && is_cpm_host_name(name);
    uint8_t remembered = fcb_select_drive(fcb, false);
    OpenFile file;
    bool done = whole && host_call(name, &file.host);
    fcb_restore_drive(remembered);
    fcb_set_host_ref(fcb, done ? host_objects_add_file(file) : HOST_REF_NONE);
    return done;
}

}  // namespace

// 15
uint16_t bdos_open_file(uint16_t de) {
    Fcb fcb{de};
    // The search's directory entry goes to the directory buffer, not the caller's.
    set_dma(DIRBUF_ADDR);
    uint16_t found = bdos_search_first(de);
    set_dma(bdos_dma);
    if (found == 0xFF) return 0xFF;
    search_end(de);
    if (!bind_host_file(fcb, host_file_open)) return 0xFF;
    if (bdos_trace) {
        char name[HOST_NAME_SIZE];
        err_printf("BDOS: open file %04X: %s [%02X %02X %02X]\n", unsigned(de), fcb_host_name(name, fcb),
                   unsigned(fcb[FCB_S2]), unsigned(fcb[FCB_EX]), unsigned(fcb[FCB_CR]));
    }
    fcb[FCB_S2] = S2_OPENED;
    fcb[FCB_CR] = 0;
    uint64_t size = 0;
    host_file_size(host_objects_file(fcb_host_ref(fcb))->host, &size);
    fcb[FCB_RC] = extent_record_count(fcb, size);
    return 0;
}

// 16
uint16_t bdos_close_file(uint16_t de) {
    Fcb fcb{de};
    if (bdos_trace) err_printf("BDOS: close file %04X\n", unsigned(de));
    if ((fcb[FCB_S2] & S2_OPENED) == 0) err_printf("BDOS: Possible read-write request!\n");
    uint32_t ref = fcb_host_ref(fcb);
    if (host_objects_file(ref) != nullptr) host_objects_release(ref);
    fcb_set_host_ref(fcb, HOST_REF_NONE);
    return 0;
}

// 19
uint16_t bdos_delete_file(uint16_t de) {
    Fcb fcb{de};
    if (bdos_trace) {
        char name[HOST_NAME_SIZE];
        err_printf("BDOS: delete file %04X: %s\n", unsigned(de), fcb_host_name(name, fcb));
    }
    set_dma(DIRBUF_ADDR);
    uint8_t remembered = fcb_select_drive(fcb, true);
    bool removed = false;
    bool refused = false;
    for (uint16_t found = bdos_search_first(de); found == 0; found = bdos_search_next(de)) {
        const HostDirEntry* entry = search_delivered_entry();
        const char* name = entry->name.c_str();
        // A file the BDOS holds open through another FCB stays: removing it would
        // leave that FCB writing into a file that no longer exists.
        HostFileId id;
        bool open_elsewhere = host_file_identity(name, &id) && host_objects_file_is_open(id);
        if (open_elsewhere || !host_file_remove(name)) {
            refused = true;
            break;
        }
        removed = true;
    }
    set_dma(bdos_dma);
    fcb_restore_drive(remembered);
    if (refused) search_end(de);
    return removed && !refused ? 0 : 0xFF;
}

// 22
uint16_t bdos_make_file(uint16_t de) {
    Fcb fcb{de};
    if (bdos_trace) {
        char name[HOST_NAME_SIZE];
        err_printf("BDOS: make file %04X: %s\n", unsigned(de), fcb_host_name(name, fcb));
    }
    bool made = bind_host_file(fcb, host_file_create);
    set_dma(bdos_dma);
    return made ? 0 : 0xFF;
}
