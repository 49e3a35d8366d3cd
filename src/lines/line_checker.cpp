#include "line_checker.h"

#include "append_sink.h"
#include "compute_sink.h"
#include "verify_sink.h"

#include <algorithm>
#include <cstring>
#include <utility>

std::unique_ptr<LineSink> make_line_sink(CheckMode mode, Output& out, const KernelPathEntry& path) {
    switch (mode) {
    case CheckMode::append:
        return std::make_unique<AppendSink>(out, path);
    case CheckMode::verify:
        return std::make_unique<VerifySink>(out, path);
    case CheckMode::compute:
        break;
    }
    return std::make_unique<ComputeSink>(out, path);
}

LineChecker::LineChecker(CheckMode mode, std::string name, Output& out, const KernelPathEntry& path)
    : LineChecker(make_line_sink(mode, out, path), std::move(name)) {}

LineChecker::LineChecker(std::unique_ptr<LineSink> sink, std::string name)
    : name_(std::move(name)), sink_(std::move(sink)), reader_(*sink_) {
    reader_.start_file(name_.c_str());
}

// The bytes go through the reader's buffer, which has the room after them that the kernel reads;
// the reader's answers do not depend on where its reads end.
void LineChecker::push(const char* bytes, std::size_t size) {
    while (size > 0) {
        const std::size_t taken = std::min(size, capacity);
        std::memcpy(buffer(), bytes, taken);
        take(taken);
        bytes += taken;
        size -= taken;
    }
}

void LineChecker::end() {
    reader_.end_file();
}
