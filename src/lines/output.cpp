/*
 * Gathers bytes in a fixed buffer and sends them through the caller's function, until a first
 * error, kept in error_, stops all later sending.
 */
#include "output.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

Output::Output(Write write, std::size_t capacity)
    : write_(std::move(write)), buffer_(std::max(capacity, smallest_capacity)) {}

void Output::write(std::string_view bytes) {
    // The flush goes first so that bytes already buffered stay ahead of these.
    if (bytes.size() >= buffer_.size() && flush()) {
        send(bytes.data(), bytes.size());
        return;
    }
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
    send(buffer_.data(), used_);
    // Emptied even after a failure, so that put() and write() find room again.
    used_ = 0;
    return error_ == 0;
}

bool Output::send(const char* bytes, std::size_t size) {
    while (size > 0 && error_ == 0) {
        const long written = write_(bytes, std::min(size, buffer_.size()));
        if (written < 0 && errno == EINTR) {
            continue;
        }
        // A write of 0 bytes becomes EIO, since retrying it could loop forever.
        if (written <= 0) {
            error_ = written < 0 ? errno : EIO;
            break;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return error_ == 0;
}
