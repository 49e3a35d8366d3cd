// checkdigit-batch's slices: a file answered on several threads writes byte for byte what one
// reader writes, in every mode, with long lines, CR LF pairs, byte order marks and failing lines
// where slices end; a read error stops both at the same line, with the lines before it written;
// a failed write stops the threads.
#include "batch_modes.h"
#include "fake_file.h"
#include "line_sink.h"
#include "output.h"
#include "reader.h"
#include "sliced_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr Mode modes[] = {Mode::compute, Mode::append, Mode::verify};

// What a run writes and counts, and how its reading ended.
struct Outcome {
    std::string out;
    LineCounts counts;
    int error = 0;
    std::uint64_t cut_line = 0;
};

void expect_same(const Outcome& got, const Outcome& expected, const std::string& what) {
    EXPECT_EQ(got.out.size(), expected.out.size()) << what;
    EXPECT_TRUE(got.out == expected.out)
        << what << ": outputs differ at byte "
        << std::mismatch(got.out.begin(), got.out.end(), expected.out.begin(), expected.out.end())
                   .first -
               got.out.begin();
    EXPECT_EQ(got.counts.lines, expected.counts.lines) << what;
    EXPECT_EQ(got.counts.failed, expected.counts.failed) << what;
    EXPECT_EQ(got.error, expected.error) << what;
    EXPECT_EQ(got.cut_line, expected.cut_line) << what;
}

// One reader through the file from its start, read by read, as the tool reads a pipe.
Outcome read_by_one(const FakeFile& file, Mode mode) {
    Outcome outcome;
    Output out([&outcome](const char* bytes, std::size_t size) {
        outcome.out.append(bytes, size);
        return static_cast<long>(size);
    });
    const std::unique_ptr<LineSink> sink = sink_for(mode, out);
    Reader reader(*sink);
    reader.start_file("f");
    for (std::uint64_t at = 0;;) {
        const long got = file.read_at(reader.buffer(), Reader::capacity, at);
        if (got < 0) {
            outcome.error = errno;
            outcome.cut_line = reader.cut_file();
            break;
        }
        if (got == 0) {
            reader.end_file();
            break;
        }
        reader.take(static_cast<std::size_t>(got));
        at += static_cast<std::uint64_t>(got);
    }
    out.flush();
    outcome.counts = sink->counts();
    return outcome;
}

Outcome read_by_slices(const FakeFile& file, Mode mode, unsigned threads) {
    Outcome outcome;
    Output out([&outcome](const char* bytes, std::size_t size) {
        EXPECT_LE(size, Output::default_capacity) << "the output ran past its buffer";
        outcome.out.append(bytes, size);
        return static_cast<long>(size);
    });
    const std::unique_ptr<LineSink> sink = sink_for(mode, out);
    const SlicedFile sliced{"f", file.bytes.size(),
                            [&file](char* buffer, std::size_t size, std::uint64_t offset) {
                                return file.read_at(buffer, size, offset);
                            }};
    const SlicedRead read = read_in_slices(
        sliced, threads, [mode](Output& slice_out) { return sink_for(mode, slice_out); }, *sink,
        out);
    out.flush();
    outcome.counts = sink->counts();
    outcome.error = read.error;
    outcome.cut_line = read.cut_line;
    return outcome;
}

// Lines of codes, many with their check character, some failing, with the things that matter
// placed around each slice's end: an LF just before, at and after it, a CR LF pair split by it,
// lines longer than a slice across several, a byte order mark that only the file's start may
// have, and a last line without LF.
std::string file_of_slices(std::size_t slices, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::string text = "\xEF\xBB\xBF";
    const auto add_line = [&](std::size_t length) {
        for (std::size_t i = 0; i < length; ++i) {
            text += "0123456789abcdefXYZ-*"[random() % 21U];
        }
        if (random() % 50U == 0) {
            text += ' ';
        }
        text += random() % 4U == 0 ? "\r\n" : "\n";
    };
    for (std::size_t slice = 1; slice <= slices; ++slice) {
        const std::size_t end = slice * slice_size;
        const std::size_t near = end - 40 + random() % 80U;
        while (text.size() < near) {
            add_line(random() % 30U);
        }
        switch (slice % 5) {
        case 0:
            text += "12\r"; // the slice ends between a CR and its LF, or near them
            text += "\n";
            break;
        case 1:
            // A line longer than a slice; the second, in append mode, more than a slice's
            // output may hold until its turn.
            text += std::string(slice == 1 ? slice_size + 1000 : 3 * slice_size, '7') + "\n";
            break;
        case 2:
            text += "\xEF\xBB\xBF"; // a mark that is a line's bytes
            text += "5\n";
            break;
        case 3:
            text += std::string(end > text.size() ? end - text.size() - 1 : 0, '1') + "\n";
            break;
        default:
            text += "\n\n\r\n";
            break;
        }
    }
    add_line(10);
    text += "DE-12*ab9"; // no LF
    return text;
}

TEST(SlicedFile, WritesWhatOneReaderWritesOnAnyNumberOfThreads) {
    const FakeFile file{file_of_slices(7, 1U)};
    for (const Mode mode : modes) {
        const Outcome one = read_by_one(file, mode);
        for (const unsigned threads : {1U, 2U, 3U, 8U}) {
            expect_same(read_by_slices(file, mode, threads), one,
                        std::string(name_of(mode)) + " on " + std::to_string(threads) + " threads");
        }
    }
}

TEST(SlicedFile, FailingLinesFarApartAreNumberedAsInTheFile) {
    // Valid lines ("0": the empty code and its check character), with a failing line only in a
    // few slices, the first of them far from the file's start: the slices that fail nothing
    // number the lines of those that do.
    std::string bytes;
    for (std::size_t slice = 1; slice <= 7; ++slice) {
        while (bytes.size() < slice * slice_size - 100) {
            bytes += bytes.size() % 3 == 0 ? "0\r\n" : "0\n";
        }
        if (slice == 4 || slice == 6) {
            bytes += "1\n";
        }
    }
    const FakeFile file{bytes};
    const Outcome one = read_by_one(file, Mode::verify);
    ASSERT_EQ(one.counts.failed, 2U);
    for (const unsigned threads : {2U, 3U, 8U}) {
        expect_same(read_by_slices(file, Mode::verify, threads), one,
                    std::to_string(threads) + " threads");
    }
}

TEST(SlicedFile, FilesOfFewSlicesAndLinesThatEndThem) {
    // The last slice short, or holding only the end of a line; every slice ending in an LF; a
    // file of one line; a line that ends in a CR the file ends with.
    std::string lines_to_each_end;
    while (lines_to_each_end.size() < 3 * slice_size) {
        lines_to_each_end += std::string(1023, '8') + "\n";
    }
    for (const std::string& bytes :
         {std::string(2 * slice_size - 1, '3') + "\n" + "12", lines_to_each_end,
          std::string(2 * slice_size + 5, 'a'), "12\n" + std::string(2 * slice_size, '9') + "\r"}) {
        const FakeFile file{bytes};
        for (const Mode mode : modes) {
            expect_same(read_by_slices(file, mode, 3), read_by_one(file, mode), name_of(mode));
        }
    }
}

TEST(SlicedFile, AReadErrorStopsAtTheLineItCuts) {
    const std::string bytes = file_of_slices(5, 2U);
    // Between lines, inside a line, inside the line longer than a slice, at a slice's start.
    const std::size_t long_line = bytes.find(std::string(1000, '7'));
    for (const std::uint64_t failing :
         {std::uint64_t{bytes.find('\n', 3 * slice_size) + 1}, std::uint64_t{2 * slice_size + 17},
          std::uint64_t{long_line + slice_size / 2}, std::uint64_t{4 * slice_size}}) {
        const FakeFile file{bytes, failing};
        for (const Mode mode : modes) {
            const Outcome one = read_by_one(file, mode);
            ASSERT_EQ(one.error, EIO);
            for (const unsigned threads : {2U, 8U}) {
                expect_same(read_by_slices(file, mode, threads), one,
                            std::string(name_of(mode)) + ", failing at " + std::to_string(failing) +
                                ", " + std::to_string(threads) + " threads");
            }
        }
    }
}

TEST(SlicedFile, AFailedWriteStopsTheThreads) {
    const FakeFile file{file_of_slices(9, 3U)};
    for (const Mode mode : modes) {
        std::size_t writes = 0;
        Output out([&writes](const char* /*bytes*/, std::size_t /*size*/) {
            errno = ENOSPC;
            ++writes;
            return -1L;
        });
        const std::unique_ptr<LineSink> sink = sink_for(mode, out);
        const SlicedFile sliced{"f", file.bytes.size(),
                                [&file](char* buffer, std::size_t size, std::uint64_t offset) {
                                    return file.read_at(buffer, size, offset);
                                }};
        const SlicedRead read = read_in_slices(
            sliced, 4, [mode](Output& slice_out) { return sink_for(mode, slice_out); }, *sink, out);
        EXPECT_EQ(read.error, 0) << name_of(mode);
        EXPECT_EQ(out.error(), ENOSPC) << name_of(mode);
        EXPECT_EQ(writes, 1U) << name_of(mode) << ": nothing is written after the failed write";
    }
}

} // namespace
