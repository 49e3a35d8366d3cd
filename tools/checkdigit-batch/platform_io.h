// The few calls of the operating system that checkdigit-batch makes, on POSIX and on Windows.
#ifndef CHECKDIGIT_BATCH_PLATFORM_IO_H
#define CHECKDIGIT_BATCH_PLATFORM_IO_H

#include <cstddef>

// Opens a file to read it byte for byte: its descriptor, or -1 with errno set.
int open_file(const char* path);

void close_file(int fd);

// Reads standard input byte for byte from now on, with no translation of line endings.
void read_standard_input_as_bytes();

// Reads up to `size` bytes: how many, 0 at the end of the file, or -1 with errno set.
long read_some(int fd, char* buffer, std::size_t size);

// Writes standard output byte for byte from now on, with no translation of line endings.
void write_standard_output_as_bytes();

// Writes some of `bytes` to standard output: how many, or -1 with errno set.
long write_standard_output(const char* bytes, std::size_t size);

#endif
