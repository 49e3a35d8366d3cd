// The state of a line that arrives in pieces, because it crosses from one read into the next:
// what is needed of it at its end, without holding it whole.
#ifndef CHECKDIGIT_LINE_IN_PIECES_H
#define CHECKDIGIT_LINE_IN_PIECES_H

#include "failure_report.h"
#include "line_kernel.h"

#include <cstdint>
#include <string_view>

// Which bytes of a line are its code: the whole line (to compute or append its check
// character), or all but its last byte (to verify that byte).
enum class LineCode { whole_line, all_but_last_byte };

class LineInPieces {
  public:
    // `code` says which bytes of the line are its code.
    LineInPieces(const LineKernel& kernel, LineCode code) : kernel_(&kernel), code_(code) {}

    // Adds the next piece of the line. The kernel reads past the end of a piece longer than its
    // padding: such a piece lies in a read's chunk, which has room after it.
    void add(std::string_view bytes);

    // Whether no byte of the line has come yet.
    bool empty() const {
        return code_length_ == 0 && !has_last_;
    }

    // The check character of the line's code so far: '?' after an unsupported byte, and for a
    // line that has no code without its last byte.
    char check_character() const;

    // For LineCode::all_but_last_byte, at the line's end: whether the line is a code followed by
    // its check character, and why not if it is not.
    bool holds() const;
    Failure failure() const;

    // Forgets the line, for the next one.
    void clear() {
        *this = LineInPieces(*kernel_, code_);
    }

  private:
    void add_to_code(std::string_view bytes);

    const LineKernel* kernel_;
    LineCode code_;
    check_digit_state sum_{};       // of the code so far, which the kernel adds at its speed
    std::uint64_t code_length_ = 0; // the bytes of the code so far
    Unsupported unsupported_;       // the code's first unsupported byte, once there is one
    // With all_but_last_byte, the line's last byte so far, held back from the code until the
    // next piece shows that it was not the last.
    char last_ = 0;
    bool has_last_ = false;
};

#endif
