#pragma once
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <cstddef>
#include <cstdint>
#include <memory>

// A shared memory segment that both this process and the X server have
// attached, for MIT-SHM image transfers. The segment is marked for removal as
// soon as the server has attached it, so it never outlives both processes.
class ShmSegment {
public:
    // Nullptr when the server cannot share memory with us (a remote display,
    // no MIT-SHM, or no memory).
    static std::unique_ptr<ShmSegment> create(xcb_connection_t* connection, size_t bytes);
    ~ShmSegment();
    ShmSegment(const ShmSegment&) = delete;
    ShmSegment& operator=(const ShmSegment&) = delete;

    xcb_shm_seg_t id() const { return seg_; }
    const uint8_t* data() const { return static_cast<const uint8_t*>(addr_); }
    uint8_t* data() { return static_cast<uint8_t*>(addr_); }
    size_t size() const { return size_; }

private:
    ShmSegment(xcb_connection_t* connection, xcb_shm_seg_t seg, void* addr, size_t size)
        : conn_(connection), seg_(seg), addr_(addr), size_(size) {}
    xcb_connection_t* conn_;
    xcb_shm_seg_t seg_;
    void* addr_;
    size_t size_;
};

// True when the server offers MIT-SHM.
bool shmAvailable(xcb_connection_t* connection);
