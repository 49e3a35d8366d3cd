/*
 * Wraps the same descriptor operations twice, once over the Windows C runtime and Win32 and once
 * over POSIX. standard_output_file() identifies the file behind descriptor 1, and reads_back()
 * later compares an input with that identity. regular_file_extent() gives the range that read_at()
 * can then be asked for; the Windows branch gives none. No state is kept here beyond the
 * descriptors' own modes and offsets.
 */
#include "platform_io.h"

#include <cerrno>

#include <fcntl.h>
#ifdef _WIN32
#include <cstdint>
#include <cstdio>
#include <io.h>
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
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
std::string utf8_of(const wchar_t* text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    // The length -1 makes the size count the terminating zero: "ab" gives 3, empty text gives 1,
    // and a failed conversion gives 0, so the last two both return an empty string.
    if (size <= 1) {
        return {};
    }
    std::string bytes(static_cast<std::size_t>(size), '\0');
    (void)WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes.data(), size, nullptr, nullptr);
    bytes.pop_back(); // the terminating zero byte
    return bytes;
}
int open_file(const wchar_t* path) {
    return _wopen(path, _O_RDONLY | _O_BINARY);
}
void close_file(int fd) {
    (void)_close(fd);
}
void read_standard_input_as_bytes() {
    (void)_setmode(0, _O_BINARY);
}
namespace {
// A file on a disk is where its volume (by serial number) and its index on the volume say.
bool disk_file_information(int fd, BY_HANDLE_FILE_INFORMATION& information) {
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    return GetFileType(handle) == FILE_TYPE_DISK &&
           GetFileInformationByHandle(handle, &information) != 0;
}
FilePlace place_of(const BY_HANDLE_FILE_INFORMATION& information) {
    // The two 32-bit halves make one number: high 1 and low 2 give 0x100000002. Widening comes
    // before the shift, which would otherwise be undefined on 32 bits.
    return {information.dwVolumeSerialNumber,
            (std::uint64_t{information.nFileIndexHigh} << 32U) | information.nFileIndexLow};
}
} // namespace
std::optional<FilePlace> standard_output_file() {
    BY_HANDLE_FILE_INFORMATION output{};
    if (!disk_file_information(1, output)) {
        return std::nullopt;
    }
    return place_of(output);
}
bool reads_back(int fd, const FilePlace& output) {
    BY_HANDLE_FILE_INFORMATION input{};
    if (!disk_file_information(fd, input)) {
        return false;
    }
    const FilePlace place = place_of(input);
    const auto size =
        static_cast<std::int64_t>((std::uint64_t{input.nFileSizeHigh} << 32U) | input.nFileSizeLow);
    // Moving by 0 from the current position only asks for it; a failure gives -1, which the test
    // of `at` turns into false.
    const std::int64_t at = _lseeki64(fd, 0, SEEK_CUR);
    return place.device == output.device && place.number == output.number && at >= 0 && at < size;
}
void write_standard_output_as_bytes() {
    (void)_setmode(1, _O_BINARY);
}
long read_some(int fd, char* buffer, std::size_t size) {
    return _read(fd, buffer, static_cast<unsigned>(size));
}
long write_standard_output(const char* bytes, std::size_t size) {
    return _write(1, bytes, static_cast<unsigned>(size));
}
// Windows reads every file on one thread.
std::optional<FileExtent> regular_file_extent(int /*fd*/) {
    return std::nullopt;
}
long read_at(int /*fd*/, char* /*buffer*/, std::size_t /*size*/, std::uint64_t /*offset*/) {
    // Callers read errno after -1, so it has to be set here too.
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
std::optional<FilePlace> standard_output_file() {
    struct stat output {};
    if (fstat(1, &output) != 0 || !S_ISREG(output.st_mode)) {
        return std::nullopt;
    }
    return FilePlace{output.st_dev, output.st_ino};
}
bool reads_back(int fd, const FilePlace& output) {
    struct stat input {};
    // Inode numbers are unique only within one device, so both must match.
    if (fstat(fd, &input) != 0 || input.st_dev != output.device || input.st_ino != output.number) {
        return false;
    }
    const off_t at = lseek(fd, 0, SEEK_CUR);
    return at >= 0 && at < input.st_size;
}
void write_standard_output_as_bytes() {}
long read_some(int fd, char* buffer, std::size_t size) {
    return read(fd, buffer, size);
}
long write_standard_output(const char* bytes, std::size_t size) {
    return write(1, bytes, size);
}
std::optional<FileExtent> regular_file_extent(int fd) {
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    const off_t at = lseek(fd, 0, SEEK_CUR);
    // An offset past the end would make the subtraction below negative and wrap to a huge size. At
    // 10 of 100 bytes the extent is {10, 90}; at 100 it is {100, 0}, which is still an extent.
    if (at < 0 || at > status.st_size) {
        return std::nullopt;
    }
    return FileExtent{static_cast<std::uint64_t>(at),
                      static_cast<std::uint64_t>(status.st_size - at)};
}
long read_at(int fd, char* buffer, std::size_t size, std::uint64_t offset) {
    return pread(fd, buffer, size, static_cast<off_t>(offset));
}
void skip_to_end(int fd) {
    (void)lseek(fd, 0, SEEK_END);
}
void enlarge_pipe(int fd) {
#ifdef F_SETPIPE_SZ
    // Only a FIFO is asked for 1 << 20 bytes (1 MiB). A refusal is ignored, as the pipe then keeps
    // the buffer it had.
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
    // The affinity mask counts just the processors this process may use, which can be fewer than
    // the machine has; if the call fails, the count below serves instead.
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        return std::clamp(static_cast<unsigned>(CPU_COUNT(&allowed)), 1U, most);
    }
#endif
    // hardware_concurrency() may return 0 when the number is unknown, which the clamp raises to 1;
    // 32 becomes 8.
    return std::clamp(std::thread::hardware_concurrency(), 1U, most);
}
#endif
