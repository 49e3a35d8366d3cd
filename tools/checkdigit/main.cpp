#include "check_digit.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

// The label's u-umlaut is the single Latin-1 byte 0xFC (octal 374), whatever the source encoding.
constexpr char report_format[] = "Pr\374fziffer = %c\n";

int main(int argc, char* argv[]) {
    if (argc < 2) {
        // Should standard error fail too, the status still tells.
        (void)std::fputs("usage: checkdigit CODE\n", stderr);
        return 2;
    }
    const char* code = argv[1];
    const char check = compute_check_digit(code, static_cast<std::int32_t>(std::strlen(code)));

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
