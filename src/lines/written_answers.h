// The kernel's answers for the whole lines of a read, written straight into the output's buffer,
// for the modes that write one for every line.
#ifndef CHECKDIGIT_WRITTEN_ANSWERS_H
#define CHECKDIGIT_WRITTEN_ANSWERS_H

#include "line_kernel.h"
#include "line_sink.h"
#include "output.h"

#include <cstddef>

// Writes the answers of the lines of text[0, size) that end in LF as `mode` asks, flushing `out`
// whenever its buffer is full. A line whose answer is longer than the whole buffer goes to
// `sink` as one piece that ends it.
WholeLines write_answers(const LineKernel& kernel, KernelMode mode, const char* text,
                         std::size_t size, Output& out, LineSink& sink, LinePlace first);

#endif
