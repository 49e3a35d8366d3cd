// The kernel's answers for the whole lines of one read, which every sink starts from.
#ifndef CHECKDIGIT_BATCH_LINE_ANSWERS_H
#define CHECKDIGIT_BATCH_LINE_ANSWERS_H

#include "line_kernel.h"
#include "line_sink.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

class LineAnswers {
  public:
    LineAnswers(LineCode code, const KernelPathEntry& path)
        : kernel_(path), code_(code), ends_(read_size), checks_(read_size) {}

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

#endif
