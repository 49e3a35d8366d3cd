// checkdigit-batch's tables on several threads: a table answered in slices writes byte for byte
// what one reader writes, in every mode, whether a quoted cell (which may hold an LF) stands in
// the first slice, in a later one or nowhere, with CR LF pairs, lone CRs, long and short rows and
// failing codes where slices end; a read error stops both at the same row; a failed write stops
// the threads.
#include "check_digit.h"
#include "fake_file.h"
#include "output.h"
#include "sliced_table.h"
#include "table.h"
#include "table_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr TableMode modes[] = {TableMode::compute, TableMode::append, TableMode::verify};

const char* name_of(TableMode mode) {
    return mode == TableMode::compute ? "compute" : mode == TableMode::append ? "append" : "verify";
}

// What a run writes, says and counts, and how its reading ended.
struct Outcome {
    std::string out;
    std::string told;
    int status = 0;
    std::uint64_t verified = 0;
    std::uint64_t failed = 0;
    int error = 0;
};

void expect_same(const Outcome& got, const Outcome& expected, const std::string& what) {
    EXPECT_EQ(got.out.size(), expected.out.size()) << what;
    EXPECT_TRUE(got.out == expected.out)
        << what << ": outputs differ at byte "
        << std::mismatch(got.out.begin(), got.out.end(), expected.out.begin(), expected.out.end())
                   .first -
               got.out.begin();
    EXPECT_EQ(got.told, expected.told) << what;
    EXPECT_EQ(got.status, expected.status) << what;
    EXPECT_EQ(got.verified, expected.verified) << what;
    EXPECT_EQ(got.failed, expected.failed) << what;
    EXPECT_EQ(got.error, expected.error) << what;
}

// What the writers of one run tell, from any thread.
struct Told {
    std::mutex mutex;
    std::string text;

    TableWriter::Tell tell() {
        return [this](const std::string& message) {
            const std::lock_guard<std::mutex> lock(mutex);
            text += message + "\n";
        };
    }
};

TableOptions code_column() {
    TableOptions options;
    options.on = true;
    options.column = "Code";
    return options;
}

Output output_into(std::string& text) {
    return Output([&text](const char* bytes, std::size_t size) {
        text.append(bytes, size);
        return static_cast<long>(size);
    });
}

void take_counts(Outcome& outcome, const TableWriter& writer, Told& told) {
    outcome.status = writer.status();
    outcome.verified = writer.rows_verified();
    outcome.failed = writer.rows_failed();
    outcome.told = told.text;
}

// One reader through the file from its start, read by read, as the tool reads a pipe or a small
// file.
Outcome read_by_one(const FakeFile& file, TableMode mode, const TableOptions& options) {
    Outcome outcome;
    Told told;
    Output out = output_into(outcome.out);
    TableWriter writer(out, options, mode, "f", told.tell());
    table::TableReader reader(writer, options.separator, false);
    std::vector<char> buffer(std::size_t{1} << 18U);
    for (std::uint64_t at = 0;;) {
        const long got = file.read_at(buffer.data(), buffer.size(), at);
        if (got < 0) {
            outcome.error = errno;
            reader.give_whole_rows(); // as the tool does: every row read whole is answered
            writer.flush();
            break;
        }
        if (got == 0) {
            reader.finish();
            writer.flush();
            break;
        }
        reader.take(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
        writer.flush();
        at += static_cast<std::uint64_t>(got);
    }
    out.flush();
    take_counts(outcome, writer, told);
    return outcome;
}

SlicedFile sliced(const FakeFile& file) {
    return {"f", file.bytes.size(), [&file](char* buffer, std::size_t size, std::uint64_t offset) {
                return file.read_at(buffer, size, offset);
            }};
}

Outcome read_by_slices(const FakeFile& file, TableMode mode, unsigned threads,
                       const TableOptions& options) {
    Outcome outcome;
    Told told;
    Output out = output_into(outcome.out);
    TableWriter writer(out, options, mode, "f", told.tell());
    table::TableReader reader(writer, options.separator, false);
    const TableWriterMaker make_writer = [&](Output& slice_out) {
        return std::make_unique<TableWriter>(slice_out, options, mode, "f", told.tell());
    };
    const SlicedTableRead read =
        read_table_in_slices(sliced(file), threads, reader, writer, make_writer, out);
    out.flush();
    take_counts(outcome, writer, told);
    outcome.error = read.error;
    return outcome;
}

void expect_as_one_reader(const FakeFile& file, const std::string& what,
                          const TableOptions& options = code_column()) {
    for (const TableMode mode : modes) {
        const Outcome one = read_by_one(file, mode, options);
        for (const unsigned threads : {2U, 3U, 8U}) {
            expect_same(read_by_slices(file, mode, threads, options), one,
                        what + ", " + name_of(mode) + " on " + std::to_string(threads) +
                            " threads");
        }
    }
}

// Where quoted cells stand in a table: nowhere, in its first row, in the first slice, or from
// its third slice on.
enum class Quotes { none, header, first_slice, later_slice };

// A quoted cell from before the end of slice `slice`, which the text reaches, that holds an LF
// just after it, and after that LF what would read as a row with a failing code and a cell left
// unclosed if the LF were taken as the row's end.
void add_quoted_across(std::string& text, std::size_t slice, char separator) {
    const std::size_t end = slice * slice_size;
    text += std::string("8") + separator + "\"";
    text.append(end + 3 > text.size() ? end + 3 - text.size() : 0, 'q');
    text += std::string("\n9") + separator + "123" + separator + "1\n\"\"" + separator + "\"" +
            separator + "\"12\"\"3\"\n";
}

// Rows of a row number, a code (most with their check character, some failing) and a price, with
// the things that matter placed around each slice's end: a CR LF pair split by it, lone CRs, an
// LF as the slice's last byte, rows longer than a slice, short and empty rows and failing codes;
// a byte order mark at the file's start only, and a last row without a line end.
std::string table_of_slices(std::size_t slices, std::uint32_t seed, Quotes quotes,
                            char separator = ';') {
    std::mt19937 random(seed);
    const std::string sep(1, separator);
    std::string text = "\xEF\xBB\xBF";
    text += quotes == Quotes::header ? "\"Nr\"" + sep + "\"Code\"" + sep + "\"Pre\"\"is\"\r\n"
                                     : "Nr" + sep + "Code" + sep + "Preis\r\n";
    std::size_t number = 0;
    const auto add_row = [&](std::size_t length) {
        std::string code;
        for (std::size_t i = 0; i < length; ++i) {
            code += "0123456789ABCXYZ-"[random() % 17U];
        }
        code += random() % 8U == 0 ? 'Q' : checkdigit::compute_check_digit(code);
        text += std::to_string(++number) + sep + code + sep + std::to_string(random() % 100U) +
                "," + std::to_string(random() % 100U);
        const auto end = random() % 10U;
        text += end == 0 ? "\r" : end < 4 ? "\r\n" : "\n";
    };
    for (std::size_t slice = 1; slice <= slices; ++slice) {
        const std::size_t end = slice * slice_size;
        const bool quoted = (quotes == Quotes::first_slice && slice == 1) ||
                            (quotes == Quotes::later_slice && slice == 3);
        const std::size_t near = quoted ? end - 60 : end - 40 + random() % 80U;
        while (text.size() < near) {
            add_row(random() % 20U);
        }
        if (quoted) {
            add_quoted_across(text, slice, separator);
            continue;
        }
        switch (slice % 5) {
        case 0:
            text += "12" + sep + "3\r"; // the slice ends between a CR and its LF, or near them
            text += "\n";
            break;
        case 1:
            // A row longer than a slice, its code failing.
            text += "7" + sep + std::string(slice == 1 ? slice_size + 1000 : 2 * slice_size, '7') +
                    sep + "1\n";
            break;
        case 2:
            text += "5\n\n" + sep + "\r\n"; // a short row, an empty one, one of empty cells
            break;
        case 3:
            text += "6" + sep + std::string(end > text.size() + 3 ? end - text.size() - 3 : 0, '1');
            text += "\n"; // the slice's last byte, if the row was short enough
            break;
        default:
            text += "9" + sep + "123" + sep + "1\n9" + sep + sep + "1\n"; // failing codes
            break;
        }
    }
    add_row(10);
    text += "77" + sep + "DE-12*ab9"; // no line end
    return text;
}

TEST(SlicedTable, WritesWhatOneReaderWritesWhereverQuotesStand) {
    const struct {
        Quotes quotes;
        const char* what;
    } cases[] = {{Quotes::none, "no quotes"},
                 {Quotes::header, "a quoted header"},
                 {Quotes::first_slice, "a quoted LF in the first slice"},
                 {Quotes::later_slice, "a quoted LF in the third slice"}};
    for (const auto& each : cases) {
        expect_as_one_reader(FakeFile{table_of_slices(5, 1U, each.quotes)}, each.what);
    }
}

TEST(SlicedTable, TabsAndCommasAsSeparators) {
    expect_as_one_reader(FakeFile{table_of_slices(4, 2U, Quotes::none, '\t')}, "tabs");
    expect_as_one_reader(FakeFile{table_of_slices(4, 3U, Quotes::later_slice, ',')}, "commas");
    TableOptions by_number;
    by_number.on = true;
    by_number.column = "2";
    by_number.column_number = 2;
    by_number.no_header = true;
    expect_as_one_reader(FakeFile{table_of_slices(4, 4U, Quotes::none)}, "no header", by_number);
}

TEST(SlicedTable, FailingRowsFarApartAreNumberedAsInTheFile) {
    // Valid rows, some ended by a lone CR, so that rows and LFs differ in number, with a failing
    // row only in a few slices, the first of them far from the file's start: the slices that fail
    // nothing number the rows of those that do.
    std::string bytes = "Nr;Code\n";
    for (std::size_t slice = 1; slice <= 7; ++slice) {
        while (bytes.size() < slice * slice_size - 100) {
            bytes += bytes.size() % 3 == 0 ? "1;0\r" : "2;0\n";
        }
        if (slice == 4 || slice == 6) {
            bytes += "3;1\n";
        }
    }
    const FakeFile file{bytes};
    const Outcome one = read_by_one(file, TableMode::verify, code_column());
    ASSERT_EQ(one.failed, 2U);
    for (const unsigned threads : {2U, 3U, 8U}) {
        expect_same(read_by_slices(file, TableMode::verify, threads, code_column()), one,
                    std::to_string(threads) + " threads");
    }
}

TEST(SlicedTable, TablesThatOneThreadReadsOnFromTheFirstSlice) {
    // A sample longer than the first slice; a first slice that ends inside a quoted cell; a row
    // that runs from the first slice to the end of the file; no column of that name, which reads
    // the file through all the same; a file that ends in a CR.
    std::string long_rows = "Nr;Code\n";
    for (std::size_t row = 1; long_rows.size() < 3 * slice_size; ++row) {
        long_rows += std::to_string(row) + ";" + std::string(4000, '5') + "\n";
    }
    std::string open_at_end = "Nr;Code\n1;\"";
    open_at_end += std::string(2 * slice_size, 'a') + "\n\";2\n3;4\n";
    const std::string one_row = "Nr;Code\n1;" + std::string(3 * slice_size, '4');
    const std::string no_code = "Nr;Preis\n" + std::string(2 * slice_size, '4') + "\n1;2";
    const std::string cr_end = "Nr;Code\n1;2\n" + std::string(2 * slice_size, '9') + "\r";
    for (const std::string& bytes : {long_rows, open_at_end, one_row, no_code, cr_end}) {
        expect_as_one_reader(FakeFile{bytes}, std::to_string(bytes.size()) + " bytes");
    }
}

TEST(SlicedTable, AReadErrorStopsAtTheRowItCuts) {
    for (const Quotes quotes : {Quotes::none, Quotes::later_slice}) {
        const std::string bytes = table_of_slices(5, 5U, quotes);
        // In the first slice, between rows, inside a row, inside the row longer than a slice,
        // at a slice's start, inside a quoted cell; and right after a row that a read a few bytes
        // long ends, whose reader may hold it until more bytes come.
        const std::size_t long_row = bytes.find(std::string(1000, '7'), slice_size + 1000);
        const std::size_t read = std::size_t{1} << 18U;
        for (const std::uint64_t failing :
             {std::uint64_t{slice_size / 2}, std::uint64_t{bytes.find('\n', 3 * slice_size) + 1},
              std::uint64_t{bytes.find('\n', 3 * read) + 1},
              std::uint64_t{bytes.find('\n', 11 * read) + 1}, std::uint64_t{2 * slice_size + 17},
              std::uint64_t{long_row + slice_size / 2}, std::uint64_t{4 * slice_size},
              std::uint64_t{3 * slice_size + 2}}) {
            const FakeFile file{bytes, failing};
            for (const TableMode mode : modes) {
                const Outcome one = read_by_one(file, mode, code_column());
                ASSERT_EQ(one.error, EIO);
                for (const unsigned threads : {2U, 8U}) {
                    expect_same(read_by_slices(file, mode, threads, code_column()), one,
                                std::string(name_of(mode)) + ", failing at " +
                                    std::to_string(failing) + ", " + std::to_string(threads) +
                                    " threads");
                }
            }
        }
    }
}

TEST(SlicedTable, AFailedWriteStopsTheThreads) {
    const FakeFile file{table_of_slices(9, 6U, Quotes::none)};
    for (const TableMode mode : modes) {
        std::size_t writes = 0;
        Output out([&writes](const char* /*bytes*/, std::size_t /*size*/) {
            errno = ENOSPC;
            ++writes;
            return -1L;
        });
        Told told;
        const TableOptions options = code_column();
        TableWriter writer(out, options, mode, "f", told.tell());
        table::TableReader reader(writer, 0, false);
        const TableWriterMaker make_writer = [&](Output& slice_out) {
            return std::make_unique<TableWriter>(slice_out, options, mode, "f", told.tell());
        };
        const SlicedTableRead read =
            read_table_in_slices(sliced(file), 4, reader, writer, make_writer, out);
        EXPECT_EQ(read.error, 0) << name_of(mode);
        EXPECT_EQ(out.error(), ENOSPC) << name_of(mode);
        EXPECT_EQ(writes, 1U) << name_of(mode) << ": nothing is written after the failed write";
    }
}

} // namespace
