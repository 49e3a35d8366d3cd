#include "check_digit.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

namespace {

// The label's u-umlaut is the single Latin-1 byte 0xFC (octal 374), whatever the source encoding.
constexpr char report_format[] = "Pr\374fziffer = %c\n";

int usage() {
    // Should standard error fail too, the status still tells.
    (void)std::fputs("usage: checkdigit CODE\n", stderr);
    return 2;
}

// Writes the report line of the code's `length` bytes: the exit status.
int report(const char* code, std::int32_t length) {
    const char check = compute_check_digit(code, length);

    const int written = std::printf(report_format, check);
    // The line may still sit in the buffer, so flush it; and some C runtimes write an
    // unbuffered stream inside printf and count the characters even when that write fails,
    // leaving only the stream's error indicator to tell.
    if (written < 0 || std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        (void)std::fprintf(stderr, "checkdigit: write error: %s\n", std::strerror(errno));
        return 1;
    }
    return written;
}

} // namespace

#ifdef _WIN32
// Windows would hand a narrow argument vector in the ANSI code page, whose best-fit mapping turns
// look-alikes such as a full-width digit or a Polish L into the ASCII digit or letter. The UTF-16
// command line gives the code as typed, and its UTF-8 bytes are what the code is computed on:
// every character outside ASCII is bytes above 0x7F there, and so an unsupported character.
int wmain(int argc, wchar_t* argv[]) {
    if (argc < 2) {
        return usage();
    }
    // A command line holds at most 32767 UTF-16 units, and none of them becomes more than three
    // bytes. A lone surrogate becomes the three of U+FFFD (or its own three, on old Windows),
    // never an ASCII byte.
    char code[3 * 32767];
    const int size = WideCharToMultiByte(CP_UTF8, 0, argv[1], -1, code,
                                         static_cast<int>(sizeof code), nullptr, nullptr);
    if (size == 0) {
        (void)std::fprintf(stderr,
                           "checkdigit: the code cannot be converted to UTF-8 (error %lu)\n",
                           GetLastError());
        return 1;
    }
    return report(code, size - 1); // the size counts the terminating zero byte
}
#else
int main(int argc, char* argv[]) {
    if (argc < 2) {
        return usage();
    }
    const char* code = argv[1];
    return report(code, static_cast<std::int32_t>(std::strlen(code)));
}
#endif
