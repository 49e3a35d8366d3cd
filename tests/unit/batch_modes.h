// The bulk tool's three modes, as its unit tests make their sinks and name them.
#ifndef CHECKDIGIT_TESTS_BATCH_MODES_H
#define CHECKDIGIT_TESTS_BATCH_MODES_H

#include "append_sink.h"
#include "compute_sink.h"
#include "line_sink.h"
#include "output.h"
#include "verify_sink.h"

#include <memory>

enum class Mode { compute, append, verify };

inline const char* name_of(Mode mode) {
    return mode == Mode::compute ? "compute" : mode == Mode::append ? "append" : "verify";
}

// The sink of `mode`, writing into `out`, on the fastest kernel path.
inline std::unique_ptr<LineSink> sink_for(Mode mode, Output& out) {
    switch (mode) {
    case Mode::compute:
        return std::make_unique<ComputeSink>(out);
    case Mode::append:
        return std::make_unique<AppendSink>(out);
    case Mode::verify:
        return std::make_unique<VerifySink>(out);
    }
    return nullptr;
}

#endif
