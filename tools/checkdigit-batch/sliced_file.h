// A regular file answered on several threads: it is cut into slices, each thread answers the
// lines that start in the slices it takes into an output of their own, and those outputs are
// written in order, so that what is written is byte for byte what one reader writes.
#ifndef CHECKDIGIT_BATCH_SLICED_FILE_H
#define CHECKDIGIT_BATCH_SLICED_FILE_H

#include "line_sink.h"
#include "output.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

// A file is cut into slices of this many bytes; a file of fewer than two is read by one thread.
constexpr std::size_t slice_size = std::size_t{2} << 20U;

struct SlicedFile {
    const char* name;
    std::uint64_t size; // the bytes to read, from offset 0 of read_at
    // Reads up to `size` bytes from `offset`: how many, 0 at the end, or -1 with errno set.
    std::function<long(char* buffer, std::size_t size, std::uint64_t offset)> read_at;

    // Reads `count` bytes from `offset` into `into`: how many came before the end of the file or
    // a failed read, whose errno goes into `error`.
    std::size_t read_fully(char* into, std::size_t count, std::uint64_t offset, int& error) const;
};

// A sink of the run's mode that writes into `out`: one for each thread.
using SinkMaker = std::function<std::unique_ptr<LineSink>(Output& out)>;

// How the reading ended: `error` is 0 when the file was read to its end, else the errno of the
// read that failed, which cut line `cut_line` short (0 when it fell between lines).
struct SlicedRead {
    int error = 0;
    std::uint64_t cut_line = 0;
};

// Answers the lines of `file` on `threads` threads with sinks from make_sink, writing into `out`,
// which is flushed after each slice, and adds what they counted to `sink`, the run's own. Stops
// at the first read that fails, with the lines before it written and nothing of the line it cut,
// or at a failed write (out.error()).
SlicedRead read_in_slices(const SlicedFile& file, unsigned threads, const SinkMaker& make_sink,
                          LineSink& sink, Output& out);

#endif
