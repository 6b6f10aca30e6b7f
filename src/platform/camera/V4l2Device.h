#pragma once
// The system calls the V4L2 camera makes, behind one interface, so the camera
// can be driven without hardware. Every call returns 0 (or a count or a file
// descriptor) on success and the negated errno on failure.

#include <cstddef>
#include <cstdint>

namespace camera {

class V4l2Device {
public:
    virtual ~V4l2Device() = default;

    // Opens the device for reading and writing, non-blocking; a file descriptor or -errno.
    virtual int open(const char* path) = 0;
    virtual int close(int fd) = 0;
    // An interrupted call is repeated.
    virtual int ioctl(int fd, unsigned long request, void* arg) = 0;
    // Maps length bytes of the device at offset for reading and writing into *address.
    virtual int mmap(int fd, size_t length, int64_t offset, void** address) = 0;
    virtual int munmap(void* address, size_t length) = 0;
    // Waits at most timeoutMs for the device to be readable: 1 with the events in *revents,
    // 0 on time-out.
    virtual int poll(int fd, int timeoutMs, short* revents) = 0;
};

// The system's calls.
V4l2Device& systemV4l2Device();

} // namespace camera
