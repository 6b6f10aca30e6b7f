/*
 * Implements the device interface with the real system calls. Each wrapper turns a failed call
 * into the negated errno through failed, which must run right after the call, before anything else
 * can change errno. systemV4l2Device hands out one function-local static instance, built on first
 * use and shared by every caller; it holds no state of its own.
 */
#include "platform/camera/V4l2Device.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace camera {

namespace {

int failed() {
    return -errno;
}

class SystemV4l2Device final : public V4l2Device {
public:
    int open(const char* path) override {
        int fd = ::open(path, O_RDWR | O_NONBLOCK | O_CLOEXEC);
        return fd >= 0 ? fd : failed();
    }

    int close(int fd) override { return ::close(fd) == 0 ? 0 : failed(); }

    int ioctl(int fd, unsigned long request, void* arg) override {
        int r;
        do {
            r = ::ioctl(fd, request, arg);
        } while (r < 0 && errno == EINTR);
        return r >= 0 ? r : failed();
    }

    int mmap(int fd, size_t length, int64_t offset, void** address) override {
        // MAP_SHARED, so what the device writes into its buffer is seen through the mapping.
        void* p = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, static_cast<off_t>(offset));
        if (p == MAP_FAILED) return failed();
        *address = p;
        return 0;
    }

    int munmap(void* address, size_t length) override {
        return ::munmap(address, length) == 0 ? 0 : failed();
    }

    // Unlike ioctl, poll is not repeated when interrupted, so an interrupted wait comes back as
    // -EINTR.
    int poll(int fd, int timeoutMs, short* revents) override {
        pollfd p{fd, POLLIN, 0};
        int r = ::poll(&p, 1, timeoutMs);
        if (r < 0) return failed();
        *revents = p.revents;
        return r;
    }
};

} // namespace

V4l2Device& systemV4l2Device() {
    static SystemV4l2Device device;
    return device;
}

} // namespace camera
