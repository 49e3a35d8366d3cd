// checkdigit-batch on one line of more than 4 GiB, and on a table of ten million rows, streamed
// through a named pipe: the line is never held whole, nor the table, so the tool's peak memory
// stays small.
#include "run_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

#ifndef _WIN32
// Writes what `next` gives, block after block, into the named pipe `fifo` until it gives none.
template <typename Next>
std::thread pipe_writer(const std::string& fifo, Next next) {
    return std::thread([fifo, next]() mutable {
        const int fd = open(fifo.c_str(), O_WRONLY);
        if (fd < 0) {
            return;
        }
        for (std::string block = next(); !block.empty(); block = next()) {
            for (std::size_t at = 0; at < block.size();) {
                const ssize_t written = write(fd, block.data() + at, block.size() - at);
                if (written <= 0) {
                    (void)close(fd);
                    return;
                }
                at += static_cast<std::size_t>(written);
            }
        }
        (void)close(fd);
    });
}
#endif

constexpr int table_rows = 10000000;

TEST(BatchLongLine, ATableOfTenMillionRowsInBoundedMemory) {
#ifdef _WIN32
    GTEST_SKIP() << "the table is streamed through a POSIX named pipe";
#else
    const std::string fifo = "large_table.fifo";
    (void)unlink(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    (void)std::signal(SIGPIPE, SIG_IGN);

    // Some 300 MB: a row number, the code DE-124, whose check character is 0, and a quoted price
    // with the separator in it; a thousand rows a block.
    int row = 0;
    std::thread writer = pipe_writer(fifo, [&row]() {
        std::string block = row == 0 ? "Nr;Code;Preis\n" : "";
        for (const int end = std::min(row + 1000, table_rows); row < end; ++row) {
            block += std::to_string(row) + ";DE-124;\"1,50; netto\"\n";
        }
        return block;
    });
    const Outcome outcome =
        run_process(CHECKDIGIT_BATCH_EXECUTABLE, {"--column=Code"}, Stdout::captured, fifo);
    writer.join();
    (void)unlink(fifo.c_str());

    std::string expected;
    for (int answer = 0; answer < table_rows; ++answer) {
        expected += "0\n";
    }
    EXPECT_TRUE(outcome.out == expected) << outcome.out.size() << " bytes";
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_GT(outcome.peak_memory_kib, 0);
    EXPECT_LT(outcome.peak_memory_kib, 64L * 1024L);
#endif
}

TEST(BatchLongLine, MoreThan4GiBInBoundedMemory) {
#ifdef _WIN32
    GTEST_SKIP() << "the line is streamed through a POSIX named pipe";
#else
    const std::string fifo = "long_line.fifo";
    (void)unlink(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Should the tool stop reading early, the writer gets an error rather than the signal.
    (void)std::signal(SIGPIPE, SIG_IGN);

    // 2^32 + 1 nines: past every 32-bit count, and 9 * (2^32 + 1) = 38654705673 ends in 3.
    constexpr std::uint64_t nines = (std::uint64_t{1} << 32U) + 1U;
    std::thread writer([&fifo] {
        const int fd = open(fifo.c_str(), O_WRONLY);
        if (fd < 0) {
            return;
        }
        const std::vector<char> block(std::size_t{1} << 20U, '9');
        for (std::uint64_t left = nines; left > 0;) {
            const std::size_t size =
                left < block.size() ? static_cast<std::size_t>(left) : block.size();
            const ssize_t written = write(fd, block.data(), size);
            if (written <= 0) {
                break;
            }
            left -= static_cast<std::uint64_t>(written);
        }
        (void)close(fd);
    });
    const Outcome outcome = run_process(CHECKDIGIT_BATCH_EXECUTABLE, {}, Stdout::captured, fifo);
    writer.join();
    (void)unlink(fifo.c_str());

    EXPECT_EQ(outcome.out, "3\n");
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.status, 0);
    // A few MiB for the program and its buffers; an emulator running it adds its own.
    EXPECT_GT(outcome.peak_memory_kib, 0);
    EXPECT_LT(outcome.peak_memory_kib, 64L * 1024L);
#endif
}

} // namespace
