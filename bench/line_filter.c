/* The yardstick of checkdigit-batch on many short lines: a filter that reads a file as the tool
 * does (1 MiB reads into a buffer aligned to 64 bytes), finds its LFs 64 bytes at a time (with
 * AVX2 where the processor has it) and writes one byte and an LF for each line, computing
 * nothing. What the tool takes beyond this is the cost of its answers.
 *
 * usage: line_filter FILE */
#include <fcntl.h>
#include <stdalign.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define LINE_FILTER_X86 1
#endif

enum { read_size = 1 << 20, out_size = 1 << 16 };

static alignas(64) char input[read_size + 64];
static char output[out_size];
static size_t used;

static void write_out(void) {
    size_t done = 0;
    while (done < used) {
        const ssize_t written = write(1, output + done, used - done);
        if (written <= 0) {
            _exit(1);
        }
        done += (size_t)written;
    }
    used = 0;
}

static void put_lines(uint64_t lines) {
    for (; lines > 0; --lines) {
        if (used == out_size) {
            write_out();
        }
        output[used++] = '0';
        output[used++] = '\n';
    }
}

/* The LFs of the 64 bytes at `block`, as bits. */
#ifdef LINE_FILTER_X86
__attribute__((target("avx2"))) static uint64_t newlines_avx2(const char* block) {
    const __m256i newline = _mm256_set1_epi8('\n');
    const __m256i low = _mm256_cmpeq_epi8(_mm256_load_si256((const __m256i*)block), newline);
    const __m256i high =
        _mm256_cmpeq_epi8(_mm256_load_si256((const __m256i*)(block + 32)), newline);
    return (uint64_t)(uint32_t)_mm256_movemask_epi8(low) |
           (uint64_t)(uint32_t)_mm256_movemask_epi8(high) << 32;
}
#endif

static uint64_t newlines_plain(const char* block) {
    uint64_t bits = 0;
    for (unsigned i = 0; i < 64; ++i) {
        bits |= (uint64_t)(block[i] == '\n') << i;
    }
    return bits;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fputs("usage: line_filter FILE\n", stderr);
        return 2;
    }
    const int fd = open(argv[1], O_RDONLY);
    if (fd < 0) {
        perror(argv[1]);
        return 1;
    }
    uint64_t (*newlines)(const char*) = newlines_plain;
#ifdef LINE_FILTER_X86
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) {
        newlines = newlines_avx2;
    }
#endif
    for (;;) {
        const ssize_t got = read(fd, input, read_size);
        if (got <= 0) {
            break;
        }
        memset(input + got, 0, 64);
        for (size_t block = 0; block < (size_t)got; block += 64) {
            put_lines((uint64_t)__builtin_popcountll(newlines(input + block)));
        }
    }
    write_out();
    return 0;
}
