// Standard output in large blocks: one write for many lines.
#ifndef CHECKDIGIT_OUTPUT_H
#define CHECKDIGIT_OUTPUT_H

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

// Bytes gathered into a buffer and written out, a whole buffer or less at a time, when it is full
// or when the caller flushes. A failed write is remembered, and what follows is dropped, so that
// the caller can stop and report it.
class Output {
  public:
    // Writes some of the bytes it is given: how many, or -1 with errno set.
    using Write = std::function<long(const char* bytes, std::size_t size)>;

    // The size of the buffer that the program uses.
    static constexpr std::size_t default_capacity = std::size_t{1} << 16U;
    // A floor under any capacity asked for, so that a write is never due after every byte or two.
    static constexpr std::size_t smallest_capacity = 64;

    explicit Output(Write write, std::size_t capacity = default_capacity);

    std::size_t capacity() const {
        return buffer_.size();
    }

    void put(char byte) {
        if (used_ == buffer_.size()) {
            flush();
        }
        buffer_[used_++] = byte;
    }

    // Bytes that fill the buffer at least once go out from where they stand, without a copy.
    void write(std::string_view bytes);

    // The room left in the buffer, from next() to end(): the caller fills some of it, then says
    // with advance() how much.
    char* next() {
        return buffer_.data() + used_;
    }
    char* end() {
        return buffer_.data() + buffer_.size();
    }

    void advance(std::size_t size) {
        used_ += size;
    }

    // Writes out what is buffered; false once any write has failed.
    bool flush();

    // The errno of the write that failed, or 0.
    int error() const {
        return error_;
    }

  private:
    // Writes out bytes[0, size) in pieces of at most the capacity: false once a write has failed.
    bool send(const char* bytes, std::size_t size);

    Write write_;
    std::vector<char> buffer_;
    std::size_t used_ = 0;
    int error_ = 0;
};

#endif
