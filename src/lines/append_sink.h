// The sink of --append: writes each line followed by its check character.
//
// A line that arrives in pieces is held until its end, so that a line cut short by a read error
// writes nothing that could pass for a checked line; only one too long to hold is written as its
// pieces come.
#ifndef CHECKDIGIT_APPEND_SINK_H
#define CHECKDIGIT_APPEND_SINK_H

#include "line_in_pieces.h"
#include "line_kernel.h"
#include "line_sink.h"
#include "output.h"

#include <cstddef>
#include <string>
#include <string_view>

// The most bytes of a line that are held until its end.
constexpr std::size_t held_line_limit = std::size_t{1} << 16U;

class AppendSink final : public LineSink {
  public:
    // The kernel runs on `path`, which must be available.
    explicit AppendSink(Output& out, const KernelPathEntry& path = fastest_path());
    WholeLines whole_lines(const char* text, std::size_t size, LinePlace first) override;
    void piece(std::string_view bytes, bool ends_line, LinePlace place) override;
    void byte_order_mark(std::string_view mark) override;
    void cut_line() override;

  private:
    void clear_line();

    Output& out_;
    LineKernel kernel_;
    LineInPieces line_;
    std::string held_;     // the line's bytes so far, while they are few enough to hold
    bool written_ = false; // the line was too long to hold, and its bytes are written as they come
};

#endif
