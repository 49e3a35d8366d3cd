// checkdigit-batch on one line of more than 4 GiB, streamed through a named pipe: the line is
// never held whole, so the tool's peak memory stays small.
#include "run_process.h"

#include <gtest/gtest.h>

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
