#include "platform_io.h"

#include <cerrno>

#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#else
#include <algorithm>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sched.h>
#endif
#endif

// Files and standard input are read as they are, byte for byte; standard output stays as the
// platform has it, so on Windows each line ends in CR LF as the one-shot tool's does.
#ifdef _WIN32
int open_file(const char* path) {
    return _open(path, _O_RDONLY | _O_BINARY);
}
void close_file(int fd) {
    (void)_close(fd);
}
void read_standard_input_as_bytes() {
    (void)_setmode(0, _O_BINARY);
}
long read_some(int fd, char* buffer, std::size_t size) {
    return _read(fd, buffer, static_cast<unsigned>(size));
}
long write_standard_output(const char* bytes, std::size_t size) {
    return _write(1, bytes, static_cast<unsigned>(size));
}
// Windows reads every file on one thread.
bool regular_file_extent(int /*fd*/, std::uint64_t& /*offset*/, std::uint64_t& /*size*/) {
    return false;
}
long read_at(int /*fd*/, char* /*buffer*/, std::size_t /*size*/, std::uint64_t /*offset*/) {
    errno = ENOSYS;
    return -1;
}
void skip_to_end(int fd) {
    (void)_lseeki64(fd, 0, SEEK_END);
}
void enlarge_pipe(int /*fd*/) {}
unsigned default_threads() {
    return 1;
}
#else
int open_file(const char* path) {
    return open(path, O_RDONLY);
}
void close_file(int fd) {
    (void)close(fd);
}
void read_standard_input_as_bytes() {}
long read_some(int fd, char* buffer, std::size_t size) {
    return read(fd, buffer, size);
}
long write_standard_output(const char* bytes, std::size_t size) {
    return write(1, bytes, size);
}
bool regular_file_extent(int fd, std::uint64_t& offset, std::uint64_t& size) {
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        return false;
    }
    const off_t at = lseek(fd, 0, SEEK_CUR);
    if (at < 0 || at > status.st_size) {
        return false;
    }
    offset = static_cast<std::uint64_t>(at);
    size = static_cast<std::uint64_t>(status.st_size - at);
    return true;
}
long read_at(int fd, char* buffer, std::size_t size, std::uint64_t offset) {
    return pread(fd, buffer, size, static_cast<off_t>(offset));
}
void skip_to_end(int fd) {
    (void)lseek(fd, 0, SEEK_END);
}
void enlarge_pipe(int fd) {
#ifdef F_SETPIPE_SZ
    struct stat status {};
    if (fstat(fd, &status) == 0 && S_ISFIFO(status.st_mode)) {
        (void)fcntl(fd, F_SETPIPE_SZ, 1 << 20);
    }
#else
    (void)fd;
#endif
}
unsigned default_threads() {
    constexpr unsigned most = 8;
#ifdef __linux__
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        return std::clamp(static_cast<unsigned>(CPU_COUNT(&allowed)), 1U, most);
    }
#endif
    return std::clamp(std::thread::hardware_concurrency(), 1U, most);
}
#endif
