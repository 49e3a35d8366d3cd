#include "line_in_pieces.h"

#include "check_digit.h"

#include <cstring>

void LineInPieces::add(std::string_view bytes) {
    if (bytes.empty()) {
        return; // the end of a last line without LF, which has no bytes
    }
    if (code_ == LineCode::whole_line) {
        add_to_code(bytes);
        return;
    }
    if (has_last_) {
        add_to_code(std::string_view(&last_, 1));
    }
    add_to_code(bytes.substr(0, bytes.size() - 1));
    last_ = bytes.back();
    has_last_ = true;
}

char LineInPieces::check_character() const {
    return code_ == LineCode::all_but_last_byte && !has_last_ ? '?' : checkdigit::finish(sum_);
}

bool LineInPieces::holds() const {
    return checkdigit::detail::ends_in_check(check_character(), last_);
}

// The line's first unsupported byte is its code's, or else its last byte, if that is one.
Failure LineInPieces::failure() const {
    Unsupported unsupported = unsupported_;
    if (unsupported.column == 0 && has_last_) {
        unsupported = first_unsupported_in(std::string_view(&last_, 1), code_length_);
    }
    return failure_of(code_length_ + (has_last_ ? 1U : 0U), unsupported, check_character());
}

// Adds bytes to the code. The kernel reads past their end: a read's chunk has room for that, but
// a short piece may be a byte of the splitter's or of this class's own, so it is copied into room
// of its own first. Where the code's first unsupported byte stands is found in the bytes that
// made the sum unsupported.
void LineInPieces::add_to_code(std::string_view bytes) {
    if (bytes.empty()) {
        return;
    }
    const bool was_unsupported = sum_.unsupported != 0;
    if (bytes.size() > line_kernel_padding) {
        kernel_->add(sum_, bytes.data(), bytes.size());
    } else {
        char padded[2 * line_kernel_padding] = {};
        std::memcpy(padded, bytes.data(), bytes.size());
        kernel_->add(sum_, padded, bytes.size());
    }
    if (!was_unsupported && sum_.unsupported != 0) {
        unsupported_ = first_unsupported_in(bytes, code_length_);
    }
    code_length_ += bytes.size();
}
