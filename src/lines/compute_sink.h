// The sink of the default mode: writes the check character of each line.
#ifndef CHECKDIGIT_COMPUTE_SINK_H
#define CHECKDIGIT_COMPUTE_SINK_H

#include "line_in_pieces.h"
#include "line_kernel.h"
#include "line_sink.h"
#include "output.h"

#include <cstddef>
#include <string_view>

class ComputeSink final : public LineSink {
  public:
    // The kernel runs on `path`, which must be available.
    explicit ComputeSink(Output& out, const KernelPathEntry& path = fastest_path());
    WholeLines whole_lines(const char* text, std::size_t size, LinePlace first) override;
    void piece(std::string_view bytes, bool ends_line, LinePlace place) override;
    void cut_line() override;

  private:
    Output& out_;
    LineKernel kernel_;
    LineInPieces line_;
};

#endif
