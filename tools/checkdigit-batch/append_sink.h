// The sink of --append: writes each line followed by its check character.
#ifndef CHECKDIGIT_BATCH_APPEND_SINK_H
#define CHECKDIGIT_BATCH_APPEND_SINK_H

#include "line_answers.h"
#include "line_in_pieces.h"
#include "line_sink.h"
#include "output.h"

#include <cstddef>
#include <string_view>

class AppendSink final : public LineSink {
  public:
    // The kernel runs on `path`, which must be available.
    explicit AppendSink(Output& out, const KernelPathEntry& path = fastest_path());
    WholeLines whole_lines(const char* text, std::size_t size, LinePlace first) override;
    void piece(std::string_view bytes, bool ends_line, LinePlace place) override;
    void cut_line() override;

  private:
    Output& out_;
    LineAnswers answers_;
    LineInPieces line_; // whose bytes are written as they come
};

#endif
