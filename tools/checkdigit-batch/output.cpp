/*
 * Gathers bytes in a fixed buffer and hands them to write_ until all are taken or a write fails.
 */
#include "output.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

Output::Output(Write write, std::size_t capacity)
    : write_(std::move(write)), buffer_(std::max(capacity, smallest_capacity)) {}

void Output::write(std::string_view bytes) {
    while (!bytes.empty()) {
        if (used_ == buffer_.size()) {
            flush();
        }
        const std::size_t taken = std::min(bytes.size(), buffer_.size() - used_);
        std::memcpy(buffer_.data() + used_, bytes.data(), taken);
        used_ += taken;
        bytes.remove_prefix(taken);
    }
}

bool Output::flush() {
    const char* next = buffer_.data();
    while (used_ > 0 && error_ == 0) {
        const long written = write_(next, used_);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            // A write of 0 bytes sets no errno, so EIO stands in and ends what would be an endless
            // loop.
            error_ = written < 0 ? errno : EIO;
            break;
        }
        next += written;
        used_ -= static_cast<std::size_t>(written);
    }
    // Emptied after a failure too: write() loops until its bytes fit, and put() stores its byte
    // right after flushing.
    used_ = 0;
    return error_ == 0;
}
