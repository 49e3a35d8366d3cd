// A file in memory for the tests of the tool's slices, read at any offset as a disk's file is.
#ifndef CHECKDIGIT_TESTS_FAKE_FILE_H
#define CHECKDIGIT_TESTS_FAKE_FILE_H

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

// Its reads fail from `failing_from` on, as a disk's would: a read that reaches that offset brings
// the bytes before it, and the next fails.
struct FakeFile {
    std::string bytes;
    std::uint64_t failing_from = UINT64_MAX;

    long read_at(char* buffer, std::size_t size, std::uint64_t offset) const {
        if (offset >= failing_from) {
            errno = EIO;
            return -1;
        }
        if (offset >= bytes.size()) {
            return 0;
        }
        const std::size_t got = static_cast<std::size_t>(
            std::min<std::uint64_t>({size, bytes.size() - offset, failing_from - offset}));
        std::memcpy(buffer, bytes.data() + offset, got);
        return static_cast<long>(got);
    }
};

#endif
