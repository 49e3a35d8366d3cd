// Cuts what the caller reads from each file into lines for a sink. The reader makes no call of
// its own to the system: the caller reads into its buffer and says how much came, or that the
// file ended, or that a read failed.
#ifndef CHECKDIGIT_READER_H
#define CHECKDIGIT_READER_H

#include "line_sink.h"
#include "line_splitter.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

class Reader {
  public:
    // The most bytes that one read may bring. The caller copies each file into this buffer with
    // read(): mapping the file with mmap instead was tried, and on the machines measured it cost
    // more user and system time than the copy it saves.
    static constexpr std::size_t capacity = read_size;

    explicit Reader(LineSink& sink);

    // The lines that follow are those of the named file, numbered from 1. A UTF-8 byte order
    // mark at the very start of the file is no part of its first line: it goes to the sink
    // apart, and no other byte is left out.
    void start_file(const char* name);

    // The lines that follow are those of the named file from the line after its first
    // `lines_before` on: a part of it that starts a line, where no byte order mark is looked for.
    void continue_file(const char* name, std::uint64_t lines_before);

    // Where the caller reads to: `capacity` bytes.
    char* buffer() {
        return chunk_;
    }

    // Takes the `size` bytes that the caller has read into buffer(): the whole lines go to the
    // sink at once, and a line that began in an earlier read or goes on in the next in pieces.
    void take(std::size_t size) {
        take(chunk_, size);
    }

    // The same for `size` bytes that stand elsewhere, at most `capacity` of them, followed by
    // line_kernel_padding bytes that may be read.
    void take(const char* bytes, std::size_t size);

    // The lines of the file that have ended so far.
    std::uint64_t lines() const {
        return lines_;
    }

    // The file has ended: so does a last line without LF.
    void end_file();

    // A read has failed: the line that it cut short, if there is one, gets no answer. Gives that
    // line's number, or 0 when the error came between lines.
    std::uint64_t cut_file();

  private:
    // Takes the first bytes of a file, which may be a byte order mark, from `chunk`; false while
    // all of it may still be the start of one.
    bool take_mark(std::string_view& chunk);

    // What the splitter calls with each piece of a line: the sink, told where the line stands.
    auto pieces() {
        return [this](std::string_view bytes, bool ends_line) {
            sink_.piece(bytes, ends_line, LinePlace{name_, lines_ + 1});
            lines_ += ends_line ? 1U : 0U;
        };
    }

    LineSink& sink_;
    std::vector<char> storage_; // of the chunk
    char* chunk_;               // aligned for the kernel, with its padding after it
    LineSplitter splitter_;
    const char* name_ = "-";
    std::uint64_t lines_ = 0;   // the lines of the file that have ended so far
    bool at_start_ = true;      // no byte of the file has gone to the splitter or the sink yet
    std::size_t mark_seen_ = 0; // how many of the file's first bytes, held back, begin a mark
};

#endif
