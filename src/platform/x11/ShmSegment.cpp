/*
 * Makes a System V segment, maps it here and has the X server attach it, undoing the finished
 * steps if a later one fails.
 */
#include "platform/x11/ShmSegment.h"

#include "platform/x11/X11Display.h"

#include <cstdlib>

#include <sys/ipc.h>
#include <sys/shm.h>

bool shmAvailable(xcb_connection_t* connection) {
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(connection, &xcb_shm_id);
    if (!ext || !ext->present)
        return false;
    auto version = xcbReply(xcb_shm_query_version_reply(connection, xcb_shm_query_version(connection), nullptr));
    return version != nullptr;
}

std::unique_ptr<ShmSegment> ShmSegment::create(xcb_connection_t* connection, size_t bytes) {
    const int shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (shmid < 0)
        return nullptr;
    void* addr = shmat(shmid, nullptr, 0);
    if (addr == reinterpret_cast<void*>(-1)) {
        // With no process attached, an unremoved segment would outlive the program.
        shmctl(shmid, IPC_RMID, nullptr);
        return nullptr;
    }
    const xcb_shm_seg_t seg = xcb_generate_id(connection);
    // Waits for the server's answer, so that the removal below cannot overtake its attach.
    xcb_generic_error_t* error =
        xcb_request_check(connection, xcb_shm_attach_checked(connection, seg, uint32_t(shmid), 0));
    // Attached or not, nobody else needs to find the segment by its id any more.
    shmctl(shmid, IPC_RMID, nullptr);
    if (error) {
        std::free(error);
        shmdt(addr);
        return nullptr;
    }
    return std::unique_ptr<ShmSegment>(new ShmSegment(connection, seg, addr, bytes));
}

ShmSegment::~ShmSegment() {
    if (!xcb_connection_has_error(conn_)) {
        xcb_shm_detach(conn_, seg_);
        // Without the flush the detach could sit in xcb's output buffer while the server keeps the
        // memory.
        xcb_flush(conn_);
    }
    // The local mapping goes even when the connection has failed.
    shmdt(addr_);
}
