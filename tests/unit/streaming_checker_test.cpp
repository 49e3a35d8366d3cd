// The streaming forms of the bulk tool's answers, LineChecker for a file's lines and TableChecker
// for a table: bytes pushed in pieces cut anywhere give what one push of them all gives.
#include "check_digit.h"
#include "check_mode.h"
#include "failure_report.h"
#include "line_checker.h"
#include "line_failure.h"
#include "output.h"
#include "table_checker.h"
#include "table_writer.h"
#include "verify_sink.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr CheckMode modes[] = {CheckMode::compute, CheckMode::append, CheckMode::verify};

const char* name_of(CheckMode mode) {
    return mode == CheckMode::compute ? "compute" : mode == CheckMode::append ? "append" : "verify";
}

// An output that writes into a string.
class Written {
  public:
    explicit Written(std::size_t capacity)
        : out_(
              [this](const char* bytes, std::size_t size) {
                  text_.append(bytes, size);
                  return static_cast<long>(size);
              },
              capacity) {}

    Output& out() {
        return out_;
    }

    std::string text() {
        EXPECT_TRUE(out_.flush());
        return text_;
    }

  private:
    std::string text_;
    Output out_;
};

// `bytes` cut before each of `cuts` (ascending, each within the bytes).
std::vector<std::string> pieces_of(const std::string& bytes, const std::vector<std::size_t>& cuts) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (const std::size_t cut : cuts) {
        pieces.push_back(bytes.substr(start, cut - start));
        start = cut;
    }
    pieces.push_back(bytes.substr(start));
    return pieces;
}

// A few cut points at random, among them now and then the first bytes, where a byte order mark
// may be cut, and runs of pieces of a byte each.
std::vector<std::size_t> random_cuts(std::mt19937& random, std::size_t size) {
    std::vector<std::size_t> cuts;
    if (size == 0) {
        return cuts;
    }
    std::uniform_int_distribution<std::size_t> at(0, size);
    const std::size_t count = random() % 40;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t cut = at(random);
        for (std::size_t run = random() % 4 == 0 ? 8 : 1; run > 0 && cut + run <= size; --run) {
            cuts.push_back(cut + run - 1);
        }
    }
    if (random() % 3 == 0) {
        cuts.insert(cuts.end(), {1, 2});
    }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    return cuts;
}

// A random file of lines: codes, with their check character or without, empty lines, bytes that no
// code holds (CRs inside lines and bytes from 0x80 on among them), lines longer than a failing
// line is shown (64 KiB) and than a read of the tool (256 KiB), CR LF and LF line ends, a byte
// order mark or a part of one at the start, and a last line with no LF, or ending in CR.
std::string random_lines(std::mt19937& random) {
    static const std::string alphabet =
        "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ*-";
    static const std::string others = std::string(" ?\t\r\x7F\x80\xBB\xEF\xFF\0", 10);
    std::string file;
    switch (random() % 4) {
    case 0:
        file = "\xEF\xBB\xBF";
        break;
    case 1:
        file = std::string("\xEF\xBB\xBF").substr(0, 1 + random() % 2);
        break;
    default:
        break;
    }
    const std::size_t lines = random() % 300;
    for (std::size_t i = 0; i < lines; ++i) {
        const bool is_long = random() % 150 == 0;
        const std::size_t length = is_long ? 60000 + random() % 300000 : random() % 24;
        std::string line;
        while (line.size() < length) {
            line += random() % 60 == 0 ? others[random() % others.size()]
                                       : alphabet[random() % alphabet.size()];
        }
        if (random() % 2 == 0) {
            line += checkdigit::compute_check_digit(line);
        }
        file += line + (random() % 4 == 0 ? "\r\n" : "\n");
    }
    switch (random() % 4) {
    case 0:
        file += "12";
        break;
    case 1:
        file += "12\r";
        break;
    default:
        break;
    }
    return file;
}

std::string checked_lines(CheckMode mode, const std::vector<std::string>& pieces,
                          std::size_t capacity, LineCounts& counts) {
    Written written(capacity);
    LineChecker checker(mode, "in\tput", written.out());
    for (const std::string& piece : pieces) {
        checker.push(piece.data(), piece.size());
    }
    checker.end();
    counts = checker.counts();
    return written.text();
}

TEST(LineChecker, AnswersDoNotDependOnWherePushesEnd) {
    std::mt19937 random(20270104);
    for (int file_number = 0; file_number < 60; ++file_number) {
        const std::string file = random_lines(random);
        const std::size_t capacity = random() % 2 == 0 ? 64 : Output::default_capacity;
        for (const CheckMode mode : modes) {
            LineCounts whole_counts;
            const std::string whole = checked_lines(mode, {file}, capacity, whole_counts);
            const std::vector<std::size_t> cuts = random_cuts(random, file.size());
            LineCounts counts;
            ASSERT_EQ(checked_lines(mode, pieces_of(file, cuts), capacity, counts), whole)
                << name_of(mode) << ", file " << file_number << " cut in " << cuts.size() + 1;
            EXPECT_EQ(counts.lines, whole_counts.lines);
            EXPECT_EQ(counts.failed, whole_counts.failed);
        }
    }
}

TEST(LineChecker, WritesEachModesAnswersAndNamesTheFileInReports) {
    struct Case {
        CheckMode mode;
        std::string file;
        std::string written;
    };
    const std::vector<Case> cases{
        {CheckMode::compute,
         "\xEF\xBB\xBF"
         "12\r\n\n1 2",
         "4\n0\n?\n"},
        {CheckMode::append,
         "\xEF\xBB\xBF"
         "12\r\n5",
         "\xEF\xBB\xBF"
         "124\n51\n"},
        {CheckMode::verify, "124\n125\r\n\n1\x80",
         "a\\tb:2: 125: expected 4\na\\tb:3: : empty line\n"
         "a\\tb:4: 1\\x80: unsupported byte 0x80 at column 2\n"},
    };
    for (const Case& c : cases) {
        Written written(Output::default_capacity);
        LineChecker checker(c.mode, "a\tb", written.out());
        checker.push(c.file.data(), c.file.size());
        checker.end();
        EXPECT_EQ(written.text(), c.written) << name_of(c.mode);
    }
}

std::string recorded_failures(const std::vector<std::string>& pieces) {
    Written written(Output::default_capacity);
    LineChecker checker(
        std::make_unique<VerifySink>(written.out(), fastest_path(), FailureForm::record), "-");
    for (const std::string& piece : pieces) {
        checker.push(piece.data(), piece.size());
    }
    checker.end();
    return written.text();
}

TEST(LineChecker, RecordsEachFailingLineAsItsReportTellsIt) {
    // Line 2 expects 4, line 3 is empty, line 4 holds 0x80 at column 2.
    const std::string file = "124\n125\r\n\n1\x80";
    const std::string records = recorded_failures({file});
    const std::string expected = std::string("\2\0\0\0\0\0\0\0\0"
                                             "4"
                                             "\0\0\0\0\0\0\0\0",
                                             18) +
                                 std::string("\3\0\0\0\0\0\0\0\2\0\0\0\0\0\0\0\0\0", 18) +
                                 std::string("\4\0\0\0\0\0\0\0\1\x80\2\0\0\0\0\0\0\0", 18);
    EXPECT_EQ(records, expected);

    // As many records as reports, whatever the lines and however they are cut.
    std::mt19937 random(20270105);
    for (int file_number = 0; file_number < 40; ++file_number) {
        const std::string lines = random_lines(random);
        LineCounts counts;
        checked_lines(CheckMode::verify, {lines}, Output::default_capacity, counts);
        const std::string whole = recorded_failures({lines});
        EXPECT_EQ(whole.size(), counts.failed * failure_record_size) << "file " << file_number;
        EXPECT_EQ(recorded_failures(pieces_of(lines, random_cuts(random, lines.size()))), whole)
            << "file " << file_number;
    }
}

// A whole line verified from its own check character, as the kernel's batches are, says what
// verifying its bytes says: for every last byte after codes of each remainder and parity, after
// codes with an unsupported byte, and for the empty line.
TEST(LineVerdict, SaysWhatTheLinesBytesSay) {
    const std::vector<std::string> codes{"",  "1",  "12", "DE-12*a", "DE-12*ab", "7",
                                         "0", "9Z", " ",  "1\x80",   "12?3"};
    for (const std::string& code : codes) {
        for (unsigned byte = 0; byte < 256; ++byte) {
            for (const std::string& line : {code + static_cast<char>(byte), code}) {
                const LineVerdict verdict = verdict_of(line, checkdigit::compute_check_digit(line));
                EXPECT_EQ(verdict.holds, checkdigit::is_valid(line)) << line;
                if (!verdict.holds) {
                    const Failure failure = failure_of_line(line);
                    EXPECT_EQ(static_cast<int>(verdict.failure.kind),
                              static_cast<int>(failure.kind))
                        << line;
                    EXPECT_EQ(verdict.failure.expected, failure.expected) << line;
                    EXPECT_EQ(verdict.failure.unsupported.byte, failure.unsupported.byte) << line;
                    EXPECT_EQ(verdict.failure.unsupported.column, failure.unsupported.column)
                        << line;
                }
            }
        }
    }
}

// A random table of three columns: codes in the second, cells quoted or not, with separators,
// quotes and line breaks inside quotes, CR LF and LF row ends, a byte order mark now and then.
std::string random_table(std::mt19937& random, char separator) {
    static const std::string alphabet = "0123456789abcXYZ*- ";
    std::string table = random() % 3 == 0 ? "\xEF\xBB\xBF" : "";
    table += std::string("name") + separator + "code" + separator + "note\n";
    const std::size_t rows = random() % 400;
    for (std::size_t i = 0; i < rows; ++i) {
        for (int cell = 0; cell < 3; ++cell) {
            std::string value;
            for (std::size_t length = random() % 12; length > 0; --length) {
                value += alphabet[random() % alphabet.size()];
            }
            if (cell == 1 && random() % 2 == 0) {
                value += checkdigit::compute_check_digit(value);
            }
            if (random() % 5 == 0) {
                value = "\"" + value + separator + "\"\"\r\n" + value + "\"";
            }
            table += (cell > 0 ? std::string(1, separator) : "") + value;
        }
        table += random() % 3 == 0 ? "\r\n" : "\n";
    }
    return table;
}

std::string checked_table(CheckMode mode, const TableOptions& options,
                          const std::vector<std::string>& pieces, std::string& told) {
    Written written(Output::default_capacity);
    TableChecker checker(mode, options, "t.csv", written.out(),
                         [&told](const std::string& message) { told += message + "\n"; });
    for (const std::string& piece : pieces) {
        checker.push(piece.data(), piece.size());
    }
    checker.end();
    return written.text() + "status " + std::to_string(checker.status()) + ", " +
           std::to_string(checker.rows_failed()) + " of " +
           std::to_string(checker.rows_verified()) + " failed";
}

TEST(TableChecker, AnswersDoNotDependOnWherePushesEnd) {
    std::mt19937 random(4012027);
    TableOptions by_name;
    by_name.on = true;
    by_name.column = "code";
    TableOptions by_number = by_name;
    by_number.column = "2";
    by_number.column_number = 2;
    by_number.separator = ';';
    TableOptions missing = by_name;
    missing.column = "codes";
    for (int file_number = 0; file_number < 40; ++file_number) {
        const TableOptions& options = file_number % 10 == 9  ? missing
                                      : file_number % 2 == 0 ? by_name
                                                             : by_number;
        const std::string table = random_table(random, file_number % 3 == 0 ? ',' : ';');
        for (const CheckMode mode : modes) {
            std::string whole_told;
            const std::string whole = checked_table(mode, options, {table}, whole_told);
            const std::vector<std::size_t> cuts = random_cuts(random, table.size());
            std::string told;
            ASSERT_EQ(checked_table(mode, options, pieces_of(table, cuts), told), whole)
                << name_of(mode) << ", table " << file_number << " cut in " << cuts.size() + 1;
            EXPECT_EQ(told, whole_told);
        }
    }
}

} // namespace
