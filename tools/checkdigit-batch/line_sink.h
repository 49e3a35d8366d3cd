// Where the lines of a file go once read: one sink per mode, which writes that mode's answers.
// The reader gives a sink the whole lines of each read at once, and a line that crosses reads in
// pieces.
#ifndef CHECKDIGIT_BATCH_LINE_SINK_H
#define CHECKDIGIT_BATCH_LINE_SINK_H

#include "line_in_pieces.h"
#include "line_kernel.h"
#include "output.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// The most bytes that a sink is given at once.
constexpr std::size_t read_size = std::size_t{1} << 18U;

// Where a line stands: the name of its file, and its number there from 1.
struct LinePlace {
    const char* file;
    std::uint64_t line;
};

// How much of a read the whole lines took: the bytes up to and with the last LF, and the lines.
struct WholeLines {
    std::size_t bytes;
    std::size_t lines;
};

class LineSink {
  public:
    LineSink() = default;
    LineSink(const LineSink&) = delete;
    LineSink& operator=(const LineSink&) = delete;
    LineSink(LineSink&&) = delete;
    LineSink& operator=(LineSink&&) = delete;
    virtual ~LineSink() = default;

    // Takes the lines of text[0, size) that end in LF, where no line is in pieces and the first
    // stands at `first`; the kernel's padding follows `size`. Bytes after the last LF are left.
    virtual WholeLines whole_lines(const char* text, std::size_t size, LinePlace first) = 0;

    // Takes the next piece of the line at `place`; the piece that ends the line says so.
    virtual void piece(std::string_view bytes, bool ends_line, LinePlace place) = 0;

    // The line whose pieces have come so far will never end, since a read failed in it: it gets
    // no answer, and what has been written of it is ended, so that no later line joins it.
    virtual void cut_line() = 0;
};

// The kernel's check characters for the whole lines of one read.
class LineAnswers {
  public:
    explicit LineAnswers(LineCode code) : code_(code), ends_(read_size), checks_(read_size) {}

    // Answers the lines of text[0, size) that end in LF; gives how many there are.
    std::size_t answer(const char* text, std::size_t size) {
        return kernel_.check_characters(text, size, code_, ends_.data(), checks_.data());
    }

    // How many bytes the first `count` lines take, with their LFs.
    std::size_t bytes(std::size_t count) const {
        return count == 0 ? 0 : ends_[count - 1] + std::size_t{1};
    }

    // Line `i` of the text answered last, without its LF or a CR before that.
    std::string_view line(const char* text, std::size_t i) const {
        const std::size_t start = i == 0 ? 0 : ends_[i - 1] + std::size_t{1};
        const std::size_t end = ends_[i];
        const bool cr = end > start && text[end - 1] == '\r';
        return std::string_view(text + start, end - start - (cr ? 1U : 0U));
    }

    char check(std::size_t i) const {
        return checks_[i];
    }

    const LineKernel& kernel() const {
        return kernel_;
    }

  private:
    LineKernel kernel_;
    LineCode code_;
    std::vector<std::uint32_t> ends_;
    std::vector<char> checks_;
};

// Writes the check character of each line.
class ComputeSink final : public LineSink {
  public:
    explicit ComputeSink(Output& out);
    WholeLines whole_lines(const char* text, std::size_t size, LinePlace first) override;
    void piece(std::string_view bytes, bool ends_line, LinePlace place) override;
    void cut_line() override;

  private:
    Output& out_;
    LineAnswers answers_;
    LineInPieces line_;
};

// Writes each line followed by its check character.
class AppendSink final : public LineSink {
  public:
    explicit AppendSink(Output& out);
    WholeLines whole_lines(const char* text, std::size_t size, LinePlace first) override;
    void piece(std::string_view bytes, bool ends_line, LinePlace place) override;
    void cut_line() override;

  private:
    Output& out_;
    LineAnswers answers_;
    LineInPieces line_; // whose bytes are written as they come
};

// Verifies that each line is a code followed by its check character, and reports each line that
// is not.
class VerifySink final : public LineSink {
  public:
    explicit VerifySink(Output& out);
    WholeLines whole_lines(const char* text, std::size_t size, LinePlace first) override;
    void piece(std::string_view bytes, bool ends_line, LinePlace place) override;
    void cut_line() override;

    // The lines verified so far, over all files, and how many of them failed.
    std::uint64_t lines_verified() const {
        return lines_verified_;
    }
    std::uint64_t lines_failed() const {
        return lines_failed_;
    }

  private:
    Output& out_;
    LineAnswers answers_;
    LineInPieces line_;
    ShownLine shown_;
    std::uint64_t lines_verified_ = 0;
    std::uint64_t lines_failed_ = 0;
};

#endif
