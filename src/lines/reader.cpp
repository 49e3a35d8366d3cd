#include "reader.h"

#include "line_kernel.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view utf8_byte_order_mark = "\xEF\xBB\xBF";

} // namespace

namespace {

// The kernel reads the chunk in blocks of 64 bytes from its start, so the chunk starts a cache
// line, whatever the allocator gives.
constexpr std::size_t chunk_alignment = 64;

char* aligned(std::vector<char>& storage) {
    const auto address = reinterpret_cast<std::uintptr_t>(storage.data());
    return storage.data() + (chunk_alignment - address % chunk_alignment) % chunk_alignment;
}

} // namespace

Reader::Reader(LineSink& sink)
    : sink_(sink), storage_(capacity + line_kernel_padding + chunk_alignment - 1),
      chunk_(aligned(storage_)) {}

void Reader::start_file(const char* name) {
    name_ = name;
    lines_ = 0;
    splitter_ = LineSplitter();
    at_start_ = true;
    mark_seen_ = 0;
}

// The bytes held back are the start of the first line once they turn out to be no mark.
bool Reader::take_mark(std::string_view& chunk) {
    const std::string_view rest = utf8_byte_order_mark.substr(mark_seen_);
    const std::size_t same = static_cast<std::size_t>(
        std::mismatch(rest.begin(), rest.end(), chunk.begin(), chunk.end()).first - rest.begin());
    if (same == rest.size()) {
        sink_.byte_order_mark(utf8_byte_order_mark);
        chunk.remove_prefix(same);
    } else if (same == chunk.size()) {
        mark_seen_ += same;
        return false;
    } else {
        splitter_.feed(utf8_byte_order_mark.substr(0, mark_seen_), pieces());
    }
    at_start_ = false;
    mark_seen_ = 0;
    return true;
}

void Reader::continue_file(const char* name, std::uint64_t lines_before) {
    start_file(name);
    lines_ = lines_before;
    at_start_ = false;
}

void Reader::take(const char* bytes, std::size_t size) {
    const auto piece = pieces();
    std::string_view chunk(bytes, size);
    if (at_start_ && !take_mark(chunk)) {
        return;
    }
    if (splitter_.line_open()) {
        // The line that began in an earlier read ends at this read's first LF, if it has one.
        const std::size_t first_end = chunk.find('\n');
        const std::size_t taken =
            first_end == std::string_view::npos ? chunk.size() : first_end + 1;
        splitter_.feed(chunk.substr(0, taken), piece);
        chunk.remove_prefix(taken);
    }
    const WholeLines whole = sink_.whole_lines(chunk.data(), chunk.size(), {name_, lines_ + 1});
    lines_ += whole.lines;
    chunk.remove_prefix(whole.bytes);
    splitter_.feed(chunk, piece);
}

void Reader::end_file() {
    splitter_.feed(utf8_byte_order_mark.substr(0, mark_seen_), pieces()); // a part of a mark
    splitter_.finish(pieces());
    mark_seen_ = 0;
}

std::uint64_t Reader::cut_file() {
    if (!splitter_.line_open() && mark_seen_ == 0) {
        return 0;
    }
    sink_.cut_line();
    splitter_ = LineSplitter();
    mark_seen_ = 0;
    return lines_ + 1;
}
