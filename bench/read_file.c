/* The floor under any reader of a file: read() of the whole file into a buffer of 1 MiB, as
 * bench/line_filter.c and checkdigit-batch read, and nothing else.
 *
 * usage: read_file FILE */
#include <fcntl.h>
#include <stdalign.h>
#include <stdio.h>
#include <unistd.h>

enum { read_size = 1 << 20 };

static alignas(64) char input[read_size];

int main(int argc, char** argv) {
    if (argc != 2) {
        (void)fputs("usage: read_file FILE\n", stderr);
        return 2;
    }
    const int fd = open(argv[1], O_RDONLY);
    if (fd < 0) {
        perror(argv[1]);
        return 1;
    }
    ssize_t got = 0;
    while ((got = read(fd, input, read_size)) > 0) {
    }
    return got < 0 ? 1 : 0;
}
