// The few calls of the operating system that checkdigit-batch makes, on POSIX and on Windows.
#ifndef CHECKDIGIT_BATCH_PLATFORM_IO_H
#define CHECKDIGIT_BATCH_PLATFORM_IO_H

#include <cstddef>
#include <cstdint>

// Opens a file to read it byte for byte: its descriptor, or -1 with errno set.
int open_file(const char* path);

void close_file(int fd);

// Reads standard input byte for byte from now on, with no translation of line endings.
void read_standard_input_as_bytes();

// Reads up to `size` bytes: how many, 0 at the end of the file, or -1 with errno set.
long read_some(int fd, char* buffer, std::size_t size);

// Writes some of `bytes` to standard output: how many, or -1 with errno set.
long write_standard_output(const char* bytes, std::size_t size);

// Whether the open file `fd` is a regular file whose bytes can be read at any offset: then also
// where it stands (`offset`) and how many bytes follow (`size`).
bool regular_file_extent(int fd, std::uint64_t& offset, std::uint64_t& size);

// Reads up to `size` bytes of the file from `offset`, which stays where it was: how many, 0 at
// the end, or -1 with errno set.
long read_at(int fd, char* buffer, std::size_t size, std::uint64_t offset);

// Moves the file's offset to its end.
void skip_to_end(int fd);

// Where `fd` is a pipe, asks the system for a larger buffer in it, so that fewer reads bring the
// same bytes; nothing happens where it cannot be had.
void enlarge_pipe(int fd);

// The threads that a run may use by default: as many processors as this process may run on,
// and at most 8.
unsigned default_threads();

#endif
