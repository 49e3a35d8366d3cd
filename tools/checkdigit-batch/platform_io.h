// The few calls of the operating system that checkdigit-batch makes, on POSIX and on Windows.
#ifndef CHECKDIGIT_BATCH_PLATFORM_IO_H
#define CHECKDIGIT_BATCH_PLATFORM_IO_H

#include <cstddef>
#include <cstdint>
#include <optional>
#ifdef _WIN32
#include <string>
#endif

// A file's name as the system takes it: UTF-16 on Windows, bytes elsewhere.
#ifdef _WIN32
using SystemChar = wchar_t;
#else
using SystemChar = char;
#endif

#ifdef _WIN32
// The UTF-8 bytes of UTF-16 text, such as an argument of the command line. A lone surrogate
// becomes the bytes of U+FFFD.
std::string utf8_of(const wchar_t* text);
#endif

// An argument as the command line gives it: its bytes, which options are read from and messages
// show (UTF-8 on Windows), and the name that the system opens it by as a file.
struct Argument {
    const char* text;
    const SystemChar* path;
};

// Opens a file to read it byte for byte: its descriptor, or -1 with errno set.
int open_file(const SystemChar* path);

void close_file(int fd);

// Reads standard input byte for byte from now on, with no translation of line endings.
void read_standard_input_as_bytes();

// Where a file on a disk is: its device (on Windows its volume), and its number there.
struct FilePlace {
    std::uint64_t device;
    std::uint64_t number;
};

// Where the regular file is that standard output writes to, or none when it writes to no regular
// file (a pipe, a terminal, a device). Asked once at the start, so that a file opened later in the
// place of a closed standard output is not taken for it.
std::optional<FilePlace> standard_output_file();

// Whether reading `fd` to its end would read back what is written to the file at `output`: it is
// that file, and some of it is still to be read from where `fd` stands. Whatever the output's
// position, appending or not, what is written lies ahead of the reading or may overtake it (an
// answer can be longer than its line).
bool reads_back(int fd, const FilePlace& output);

// Reads up to `size` bytes: how many, 0 at the end of the file, or -1 with errno set.
long read_some(int fd, char* buffer, std::size_t size);

// Writes standard output byte for byte from now on, with no translation of line endings.
void write_standard_output_as_bytes();

// Writes some of `bytes` to standard output: how many, or -1 with errno set.
long write_standard_output(const char* bytes, std::size_t size);

// Where an open file stands, and how many of its bytes follow.
struct FileExtent {
    std::uint64_t offset;
    std::uint64_t size;
};

// The extent of the open file `fd` where it is a regular file whose bytes can be read at any
// offset; none otherwise.
std::optional<FileExtent> regular_file_extent(int fd);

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
