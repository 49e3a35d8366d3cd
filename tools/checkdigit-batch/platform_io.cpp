#include "platform_io.h"

#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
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
void write_standard_output_as_bytes() {
    (void)_setmode(1, _O_BINARY);
}
long read_some(int fd, char* buffer, std::size_t size) {
    return _read(fd, buffer, static_cast<unsigned>(size));
}
long write_standard_output(const char* bytes, std::size_t size) {
    return _write(1, bytes, static_cast<unsigned>(size));
}
#else
int open_file(const char* path) {
    return open(path, O_RDONLY);
}
void close_file(int fd) {
    (void)close(fd);
}
void read_standard_input_as_bytes() {}
void write_standard_output_as_bytes() {}
long read_some(int fd, char* buffer, std::size_t size) {
    return read(fd, buffer, size);
}
long write_standard_output(const char* bytes, std::size_t size) {
    return write(1, bytes, size);
}
#endif
