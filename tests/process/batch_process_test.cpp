// checkdigit-batch as a process, on small files written here: its exact output, messages and
// status. Expected check characters come from the independent reference.
#include "reference.h"
#include "run_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#ifdef __linux__
#include <fcntl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace {

using namespace std::string_literals;

#ifdef _WIN32
constexpr const char* newline = "\r\n"; // standard output and error are in text mode
#else
constexpr const char* newline = "\n";
#endif

// Longer than the tool reads at once, so that lines span reads.
constexpr std::size_t longer_than_a_read = (std::size_t{1} << 18U) + 12345U;

Outcome run_batch(const std::vector<std::string>& arguments, const std::string& input = {},
                  Stdout target = Stdout::captured, const std::string& output = {}) {
    return run_process(CHECKDIGIT_BATCH_EXECUTABLE, arguments, target, input, output);
}

// Writes `bytes` to a file in the working directory and gives back its name, which is UTF-8.
std::string file_with(const std::string& name, const std::string& bytes) {
#ifdef _WIN32
    std::ofstream(utf16_of(name).c_str(), std::ios::binary | std::ios::trunc) << bytes;
#else
    std::ofstream(name, std::ios::binary | std::ios::trunc) << bytes;
#endif
    return name;
}

std::string bytes_of(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

char check_of(const std::string& code) {
    return reference_check_digit(reinterpret_cast<const unsigned char*>(code.data()), code.size());
}

// Each LF of the tool's own output as the platform's standard output shows it.
std::string shown(const std::string& text) {
    std::string out;
    for (const char c : text) {
        out += c == '\n' ? std::string(newline) : std::string(1, c);
    }
    return out;
}

// The bytes of a code as a failure report shows them: printable ASCII, with C's escapes for a
// backslash, a tab and a CR, and \xHH for every other byte outside 0x20 to 0x7E.
std::string escaped(const std::string& bytes) {
    std::string out;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\' || c == '\t' || c == '\r') {
            out += c == '\\' ? "\\\\" : c == '\t' ? "\\t" : "\\r";
        } else if (byte < 0x20U || byte > 0x7EU) {
            const char hex[] = "0123456789ABCDEF";
            out += std::string("\\x") + hex[byte >> 4U] + hex[byte & 0xFU];
        } else {
            out += c;
        }
    }
    return out;
}

// The same bytes in every mode: CR LF, an empty line, a zero byte, an unsupported byte, a code
// ending in CR without LF after it, and a last line without LF.
const std::string mixed_lines = "DE-12*ab\n12\r\n\n1 2\nx\0y\n7\r9\nHELLO\r\n79927398713"s;

struct ModeCase {
    std::vector<std::string> options;
    std::string expected_out;
    int status;
    std::string expected_err;
};

TEST(Batch, EachModeOnASmallFile) {
    const std::string file = file_with("mixed.txt", mixed_lines);
    const std::vector<ModeCase> cases{
        {{}, "9\n4\n0\n?\n?\n?\n6\n2\n", 0, ""},
        {{"-a"}, "DE-12*ab9\n124\n0\n1 2?\nx\0y?\n7\r9?\nHELLO6\n799273987132\n"s, 0, ""},
        {{"--append"}, "DE-12*ab9\n124\n0\n1 2?\nx\0y?\n7\r9?\nHELLO6\n799273987132\n"s, 0, ""},
        // Lines that end in their code's check character hold; an empty line never does.
        {{"-c"},
         "mixed.txt:1: DE-12*ab: expected 1\n"
         "mixed.txt:3: : empty line\n"
         "mixed.txt:4: 1 2: unsupported byte 0x20 at column 2\n"
         "mixed.txt:5: x\\x00y: unsupported byte 0x00 at column 2\n"
         "mixed.txt:6: 7\\r9: unsupported byte 0x0D at column 2\n"
         "mixed.txt:7: HELLO: expected 4\n"
         "mixed.txt:8: 79927398713: expected 6\n"s,
         1,
         "checkdigit-batch: 7 of 8 lines failed\n"},
    };
    for (const ModeCase& c : cases) {
        std::vector<std::string> arguments = c.options;
        arguments.push_back(file);
        const Outcome outcome = run_batch(arguments);
        const std::string label = c.options.empty() ? "default" : c.options[0];
        EXPECT_EQ(outcome.out, shown(c.expected_out)) << label;
        EXPECT_EQ(outcome.err, shown(c.expected_err)) << label;
        EXPECT_EQ(outcome.status, c.status) << label;
    }
}

TEST(Batch, CheckModePassesGoodLinesAndNamesStandardInput) {
    const std::string good = file_with("good.txt", "DE-12*ab9\r\n124\n0\n799273987132");
    const std::string bad = file_with("bad.txt", "124\n125\n13\n");
    Outcome outcome = run_batch({"--check", good});
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.status, 0);

    outcome = run_batch({"-c", good, "-"}, bad);
    EXPECT_EQ(outcome.out, shown("-:2: 125: expected 4\n-:3: 13: expected 2\n"));
    EXPECT_EQ(outcome.err, shown("checkdigit-batch: 2 of 7 lines failed\n"));
    EXPECT_EQ(outcome.status, 1);
}

TEST(Batch, CheckModeSaysWhyALineFails) {
    // The reason stands after the last ": ", which no reason holds, so a script can cut it off.
    const std::string lines = "0\n"    // holds: the empty code's check character is 0
                              "\n"     // and an empty line right after it still fails
                              "1 2?\n" // a code with an unsupported byte fails, even ending in ?
                              "12?\n"  // ? is never a check character
                              "DE-12*ab9 \r\n" // a trailing space
                              "DE-12*ab\xFC\n"
                              "d1\n";
    const Outcome outcome = run_batch({"-c", file_with("why.txt", lines)});
    EXPECT_EQ(outcome.out, shown("why.txt:2: : empty line\n"
                                 "why.txt:3: 1 2?: unsupported byte 0x20 at column 2\n"
                                 "why.txt:4: 12?: unsupported byte 0x3F at column 3\n"
                                 "why.txt:5: DE-12*ab9 : unsupported byte 0x20 at column 10\n"
                                 "why.txt:6: DE-12*ab\\xFC: unsupported byte 0xFC at column 9\n"
                                 "why.txt:7: d1: expected 0\n"));
    EXPECT_EQ(outcome.err, shown("checkdigit-batch: 6 of 7 lines failed\n"));
    EXPECT_EQ(outcome.status, 1);

    const Outcome one = run_batch({"-c"}, file_with("one.txt", "125"));
    EXPECT_EQ(one.err, shown("checkdigit-batch: 1 of 1 line failed\n"));
}

TEST(Batch, CarriageReturnsAtTheEndsOfReadsAndFiles) {
    // A CR that ends one read and is followed by a byte other than LF belongs to the line; so
    // does a CR that ends the file.
    const std::string ones((std::size_t{1} << 18U) - 1, '1');
    const std::string file = file_with("cr.txt", ones + "\r5\n" + "12\r");
    Outcome outcome = run_batch({"-a", file});
    EXPECT_TRUE(outcome.out == shown(ones + "\r5?\n12\r?\n")) << "the CRs are not kept";
    EXPECT_EQ(outcome.status, 0);
    outcome = run_batch({"-c", file});
    EXPECT_TRUE(outcome.out == shown("cr.txt:1: " + ones.substr(0, 65536) +
                                     "...: unsupported byte 0x0D at column 262144\n"
                                     "cr.txt:2: 12\\r: unsupported byte 0x0D at column 3\n"))
        << outcome.out.substr(0, 40) << "..." << outcome.out.substr(65536);
}

TEST(Batch, AByteOrderMarkStartingAFileIsNoPartOfItsFirstLine) {
    // Each file's mark, and standard input's, is left out of its first line, and written back
    // where it stood by --append; any other EF BB BF, even right after a mark, is a line's bytes.
    const std::string mark = "\xEF\xBB\xBF";
    const std::vector<std::string> files{file_with("mark.txt", mark + "124\n" + mark + "124\n"),
                                         "-", file_with("marks.txt", mark + mark + "12\r\n"),
                                         file_with("mark_only.txt", mark),
                                         file_with("mark_part.txt", "\xEF\xBB"
                                                                    "12\n")};
    const std::string piped = file_with("mark_piped.txt", mark + "12");
    const std::vector<ModeCase> cases{
        {{}, std::string(1, check_of("124")) + "\n?\n" + check_of("12") + "\n?\n?\n", 0, ""},
        {{"-a"},
         mark + "124" + check_of("124") + "\n" + mark + "124?\n" + mark + "12" + check_of("12") +
             "\n" + mark + mark + "12?\n" + mark +
             "\xEF\xBB"
             "12?\n",
         0,
         ""},
        {{"-c"},
         "mark.txt:2: \\xEF\\xBB\\xBF124: unsupported byte 0xEF at column 1\n"
         "marks.txt:1: \\xEF\\xBB\\xBF12: unsupported byte 0xEF at column 1\n"
         "mark_part.txt:1: \\xEF\\xBB12: unsupported byte 0xEF at column 1\n",
         1,
         "checkdigit-batch: 3 of 5 lines failed\n"},
    };
    for (const ModeCase& c : cases) {
        std::vector<std::string> arguments = c.options;
        arguments.insert(arguments.end(), files.begin(), files.end());
        const Outcome outcome = run_batch(arguments, piped);
        const std::string label = c.options.empty() ? "default" : c.options[0];
        EXPECT_EQ(outcome.out, shown(c.expected_out)) << label;
        EXPECT_EQ(outcome.err, shown(c.expected_err)) << label;
        EXPECT_EQ(outcome.status, c.status) << label;
    }
}

TEST(Batch, AnswersOfOneReadOverflowTheOutputBuffer) {
    // 131072 lines in a single read: their answers fill the output buffer four times over.
    std::string lines;
    std::string checks;
    std::string appended;
    for (int i = 0; i < 131072; ++i) {
        const std::string code = i % 2 == 0 ? "1" : "5";
        lines += code + "\n";
        checks += std::string(1, check_of(code)) + "\n";
        appended += code + check_of(code) + "\n";
    }
    const std::string file = file_with("short_lines.txt", lines);
    EXPECT_TRUE(run_batch({file}).out == shown(checks)) << "the check characters differ";
    EXPECT_TRUE(run_batch({"-a", file}).out == shown(appended)) << "the appended codes differ";
}

TEST(Batch, ReadsFilesInTurnAndStandardInput) {
    const std::string first = file_with("first.txt", "1\n2");
    const std::string second = file_with("second.txt", "3\r\n");
    const std::string piped = file_with("piped.txt", "4\n5\n");
    Outcome outcome = run_batch({first, "-", second}, piped);
    // A last line without LF ends with its file: "2" and "4" are not joined.
    EXPECT_EQ(outcome.out, shown("2\n4\n8\n1\n6\n"));
    EXPECT_EQ(outcome.status, 0);

    outcome = run_batch({"-a"}, piped);
    EXPECT_EQ(outcome.out, shown("48\n51\n"));
    EXPECT_EQ(outcome.status, 0);

    outcome = run_batch({}, {});
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.status, 0);
}

TEST(Batch, AnUnreadableFileIsReportedAndTheOthersRead) {
    const std::string first = file_with("before.txt", "1\n");
    const std::string last = file_with("after.txt", "12\n");
    const Outcome outcome = run_batch({"-a", first, "missing.txt", last});
    EXPECT_EQ(outcome.out, shown("12\n124\n"));
    EXPECT_EQ(outcome.err, shown("checkdigit-batch: missing.txt: No such file or directory\n"));
    EXPECT_EQ(outcome.status, 1);

    // A name is escaped on standard error as in the reports, so that no byte of it can act on
    // a terminal.
    const Outcome hostile = run_batch({"-a", first, "x\x1B[2J\t.txt", last});
    EXPECT_EQ(hostile.out, shown("12\n124\n"));
    EXPECT_EQ(hostile.err.rfind("checkdigit-batch: x\\x1B[2J\\t.txt: ", 0), 0U) << hostile.err;
    EXPECT_EQ(hostile.err.find('\x1B'), std::string::npos) << hostile.err;
    EXPECT_EQ(hostile.status, 1);

    // A directory opens on some systems and fails on its first read; either way it is reported.
    const Outcome directory = run_batch({"-a", first, ".", last});
    EXPECT_EQ(directory.out, shown("12\n124\n"));
    EXPECT_EQ(directory.err.rfind("checkdigit-batch: .: ", 0), 0U) << directory.err;
    EXPECT_EQ(directory.status, 1);
}

TEST(Batch, FilesNamedOutsideAsciiOpenAndAreShownAsUtf8) {
    // Polish, Greek, Japanese and full-width names open as they are named, on Windows too, where
    // a legacy code page would give a look-alike of each name or none; messages and reports show
    // a name's UTF-8 bytes, escaped.
    const std::vector<std::string> names{
        file_with("\xC5\x81\xC4\x85ka.txt", "1\n"),
        file_with("\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1.txt", "13\n"),
        file_with("\xE6\x97\xA5\xE6\x9C\xAC.txt", "5\n"),
        file_with("\xEF\xBC\xA1\xEF\xBC\xA2.txt", "7\n"),
    };
    std::vector<std::string> arguments{"-a"};
    arguments.insert(arguments.end(), names.begin(), names.end());
    arguments.push_back("\xC5\x81missing.txt");
    Outcome outcome = run_batch(arguments);
    EXPECT_EQ(outcome.out, shown("12\n135\n51\n75\n"));
    EXPECT_EQ(outcome.err,
              shown("checkdigit-batch: \\xC5\\x81missing.txt: No such file or directory\n"));
    EXPECT_EQ(outcome.status, 1);

    arguments[0] = "-c";
    arguments.pop_back();
    outcome = run_batch(arguments);
    EXPECT_EQ(outcome.out, shown("\\xC5\\x81\\xC4\\x85ka.txt:1: 1: expected 0\n"
                                 "\\xCE\\xA9\\xCE\\xBC\\xCE\\xAD\\xCE\\xB3\\xCE\\xB1.txt:1: 13: "
                                 "expected 2\n"
                                 "\\xE6\\x97\\xA5\\xE6\\x9C\\xAC.txt:1: 5: expected 0\n"
                                 "\\xEF\\xBC\\xA1\\xEF\\xBC\\xA2.txt:1: 7: expected 0\n"));
    EXPECT_EQ(outcome.status, 1);

    // Options read the same: an unknown one is shown by its bytes.
    outcome = run_batch({"--\xC5\x82"});
    EXPECT_EQ(outcome.err.rfind(shown("checkdigit-batch: unknown option '--\\xC5\\x82'\n"), 0), 0U)
        << outcome.err;
    EXPECT_EQ(outcome.status, 2);
}

struct SameFile {
    std::vector<std::string> arguments;
    Stdout target;
    std::string written; // after the file's own bytes
    std::string err;
};

TEST(Batch, AFileThatStandardOutputWritesIsNotRead) {
    // Reading it would read back what is written to it, and the file would grow without end:
    // whether standard output appends to the file or writes from its end, by name or as standard
    // input, in every mode, read as lines or as a table, the file is named and left unread, and
    // the other files are read.
    const std::string before = file_with("before_same.txt", "1\n");
    const std::string after = file_with("after_same.txt", "12\n");
    const std::string same = "same.txt";
    const std::string named = "checkdigit-batch: same.txt: input file is output file\n";
    const std::string input = "checkdigit-batch: -: input file is output file\n";
    const std::vector<SameFile> cases{
        {{"-a", before, same, after}, Stdout::appended, "12\n124\n", named},
        {{"-a", same}, Stdout::at_end, "", named},
        {{same}, Stdout::appended, "", named},
        {{"-c", same}, Stdout::at_end, "", named},
        {{}, Stdout::appended, "", input},
        {{"-a", "-"}, Stdout::at_end, "", input},
        {{"-c"}, Stdout::appended, "", input},
        {{"-a", "--column=1", same}, Stdout::appended, "", named}, // a table too
        {{"--column=1", "-"}, Stdout::at_end, "", input},
    };
    for (const SameFile& c : cases) {
        file_with(same, "13\n"); // whose answer and report in every mode would be read back
        const Outcome outcome = run_batch(c.arguments, same, c.target, same);
        std::string label = c.target == Stdout::appended ? "appended:" : "at its end:";
        for (const std::string& argument : c.arguments) {
            label += " " + argument;
        }
        const std::string written = bytes_of(same);
        EXPECT_TRUE(written == "13\n" + shown(c.written))
            << label << ": " << written.size() << " bytes, " << written.substr(0, 40) << "...";
        EXPECT_EQ(outcome.err, shown(c.err)) << label;
        EXPECT_EQ(outcome.status, 1) << label;
    }

    // With nothing left to read, nothing is read back; and the null device is never refused,
    // though it is standard output and input alike.
    file_with(same, "");
    Outcome outcome = run_batch({"-a", same}, {}, Stdout::appended, same);
    EXPECT_EQ(bytes_of(same), "");
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.status, 0);
#ifdef _WIN32
    const std::string null_device = "NUL";
#else
    const std::string null_device = "/dev/null";
#endif
    outcome = run_batch({"-a", "-", null_device}, {}, Stdout::null);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.status, 0);
}

TEST(Batch, LongLinesSpanReads) {
    std::mt19937 random(7U);
    static constexpr char accepted[] =
        "*-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    std::string long_code(longer_than_a_read, '0');
    for (char& c : long_code) {
        c = accepted[random() % (sizeof accepted - 1)];
    }
    const std::string argument_sized(131072 + 1, '7');
    // A CR LF whose CR is the last byte of the first read, and whose LF begins the next.
    const std::string cr_at_read_end((std::size_t{1} << 18U) - 1, '1');
    const std::string file =
        file_with("long.txt", cr_at_read_end + "\r\n" + long_code + "\n" + argument_sized + "\n");

    std::string checks;
    std::string appended;
    for (const std::string& code : {cr_at_read_end, long_code, argument_sized}) {
        checks += std::string(1, check_of(code)) + "\n";
        appended += code + check_of(code) + "\n";
    }
    Outcome outcome = run_batch({file});
    EXPECT_EQ(outcome.out, shown(checks));
    outcome = run_batch({"-a", file});
    EXPECT_TRUE(outcome.out == shown(appended)) << "appended long codes differ";

    // The appended form passes its check; with a wrong last character it fails, shown cut short.
    const std::string checked = file_with("checked.txt", appended);
    outcome = run_batch({"-c", checked});
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.status, 0);
    const char wrong = check_of(long_code) == '0' ? '1' : '0';
    // Lines in pieces say why they fail too: an unsupported byte well past the first read, and
    // a trailing space.
    std::string late_space = long_code;
    late_space[longer_than_a_read - 5] = ' ';
    const std::string failing = file_with("failing.txt", "0\n" + long_code + wrong + "\n" +
                                                             late_space + "\n" + long_code + " \n");
    const std::string shown_code = long_code.substr(0, 65536) + "...: ";
    outcome = run_batch({"-c", failing});
    EXPECT_TRUE(outcome.out ==
                shown("failing.txt:2: " + shown_code + "expected " + check_of(long_code) +
                      "\nfailing.txt:3: " + shown_code + "unsupported byte 0x20 at column " +
                      std::to_string(longer_than_a_read - 4) + "\nfailing.txt:4: " + shown_code +
                      "unsupported byte 0x20 at column " + std::to_string(longer_than_a_read + 1) +
                      "\n"))
        << outcome.out.substr(0, 40) << "...";
    EXPECT_EQ(outcome.status, 1);
}

TEST(Batch, CheckModeAgreesWithTheCheckCharacters) {
    // Random codes, a few with an unsupported byte: each line with the character that the
    // default mode gives it passes the check, and the same line with another character fails.
    std::mt19937 random(20261213U);
    std::string codes;
    for (int i = 0; i < 2000; ++i) {
        std::string code(1 + random() % 24U, '0');
        for (char& c : code) {
            const auto pick = static_cast<std::uint32_t>(random());
            c = pick % 200U == 0 ? static_cast<char>(pick >> 24U)
                                 : "0123456789abcdefXYZ*-"[(pick >> 8U) % 21U];
            c = c == '\n' || c == '\r' ? '+' : c; // a line's own ending is no code byte
        }
        codes += code + "\n";
    }
    const Outcome computed = run_batch({file_with("random.txt", codes)});
    ASSERT_EQ(computed.status, 0);

    std::string good;
    std::string bad;
    std::string expected_failures;
    std::size_t at = 0;
    std::size_t line = 0;
    for (std::size_t end = codes.find('\n'); end != std::string::npos;
         at = end + 1, end = codes.find('\n', at)) {
        const std::string code = codes.substr(at, end - at);
        const char check = computed.out[line * std::string(newline).size() + line];
        ++line;
        good += code + check + "\n";
        const char other = check == '5' ? '6' : '5';
        bad += code + other + "\n";
        expected_failures +=
            "random_bad.txt:" + std::to_string(line) + ": " + escaped(code) + other + ": ";
        if (check == '?') {
            // The column where the reference first turns to '?'.
            std::size_t column = 1;
            while (check_of(code.substr(0, column)) != '?') {
                ++column;
            }
            const auto byte = static_cast<unsigned char>(code[column - 1]);
            const char hex[] = "0123456789ABCDEF";
            expected_failures += std::string("unsupported byte 0x") + hex[byte >> 4U] +
                                 hex[byte & 0xFU] + " at column " + std::to_string(column) + "\n";
        } else {
            expected_failures += std::string("expected ") + check + "\n";
        }
        if (check == '?') {
            // An unsupported code fails whatever follows it, so its good line is not good.
            good.erase(good.size() - code.size() - 2);
        }
    }
    // Names of their own: CTest runs the tests side by side in one directory.
    Outcome outcome = run_batch({"-c", file_with("random_good.txt", good)});
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.status, 0);
    outcome = run_batch({"-c", file_with("random_bad.txt", bad)});
    EXPECT_TRUE(outcome.out == shown(expected_failures)) << "the failing lines differ";
    EXPECT_EQ(outcome.status, 1);
}

#ifdef __linux__
// Waits until a process sleeps, as the tool does only in a read that waits for input; false if
// it does not come to that.
bool wait_until_asleep(pid_t process) {
    const std::string stat = "/proc/" + std::to_string(process) + "/stat";
    for (int tries = 0; tries < 20000; ++tries) {
        std::ifstream file(stat);
        std::string fields;
        std::getline(file, fields);
        const std::size_t state = fields.rfind(") ");
        if (state != std::string::npos && fields.compare(state + 2, 1, "S") == 0) {
            return true;
        }
        if (state != std::string::npos && fields.compare(state + 2, 1, "Z") == 0) {
            return false; // it has ended, as when it could not be started
        }
        usleep(500);
    }
    return false;
}

// A pseudo-terminal in raw mode: the side that the test writes to and the line that the tool
// reads, or why none could be opened (a minimal chroot or container may have none).
struct Terminal {
    int control = -1;
    int line = -1;
    std::string problem;
};

Terminal open_terminal() {
    Terminal terminal;
    terminal.control = posix_openpt(O_RDWR | O_NOCTTY);
    if (terminal.control >= 0 && grantpt(terminal.control) == 0 &&
        unlockpt(terminal.control) == 0) {
        terminal.line = open(ptsname(terminal.control), O_RDWR | O_NOCTTY);
    }
    termios raw{};
    if (terminal.line >= 0 && tcgetattr(terminal.line, &raw) == 0) {
        cfmakeraw(&raw);
        if (tcsetattr(terminal.line, TCSANOW, &raw) == 0) {
            return terminal;
        }
    }
    terminal.problem =
        std::string("no pseudo-terminal can be opened here: ") + std::strerror(errno);
    for (const int fd : {terminal.control, terminal.line}) {
        if (fd >= 0) {
            close(fd);
        }
    }
    return terminal;
}
#endif

#ifdef __linux__
// How many bytes a process has read so far, or -1 where the system does not say.
long long bytes_read(pid_t process) {
    std::ifstream file("/proc/" + std::to_string(process) + "/io");
    std::string key;
    long long value = 0;
    while (file >> key >> value) {
        if (key == "rchar:") {
            return value;
        }
    }
    return -1;
}

// What checkdigit-batch -a writes when its standard input is a terminal that gives `sent` and
// then hangs up while the tool waits for more, so that its next read fails, and a file "12\n"
// follows.
void append_until_hang_up(const Terminal& terminal, const std::string& sent, Outcome& outcome) {
    const std::string next = file_with("next.txt", "12\n");
    const std::string written = "hang_up_out.txt";
    const int out = open(written.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(out, 0);
    int err[2];
    ASSERT_EQ(pipe(err), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(terminal.line, 0);
        dup2(out, 1);
        dup2(err[1], 2);
        for (const int fd : {terminal.control, terminal.line, out, err[0], err[1]}) {
            close(fd);
        }
        execl(CHECKDIGIT_BATCH_EXECUTABLE, CHECKDIGIT_BATCH_EXECUTABLE, "-a", "-", next.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out);
    close(err[1]);
    // The hang-up must come while the tool waits in a read after it has read all that was sent:
    // that read fails, where one that starts after the hang-up would see the end of the input.
    // Its output goes to a file, so that it waits nowhere else.
    const bool started = wait_until_asleep(child);
    const long long before = started ? bytes_read(child) : -1;
    bool waited = false;
    if (before >= 0) {
        for (std::size_t at = 0; at < sent.size();) {
            const ssize_t put = write(terminal.control, sent.data() + at, sent.size() - at);
            ASSERT_GT(put, 0);
            at += static_cast<std::size_t>(put);
        }
        for (int tries = 0; tries < 20000; ++tries) {
            if (bytes_read(child) - before >= static_cast<long long>(sent.size())) {
                break;
            }
            usleep(500);
        }
        waited = wait_until_asleep(child);
    }
    close(terminal.line);
    close(terminal.control);
    outcome.err = read_all(err[0]);
    close(err[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    outcome.status = WEXITSTATUS(status);
    std::ifstream file(written, std::ios::binary);
    outcome.out.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    if (outcome.status == 127 && outcome.out.empty()) {
        GTEST_SKIP() << "this system cannot start the tool here (a cross build)";
    }
    if (started && before < 0) {
        GTEST_SKIP() << "this system does not say how much a process has read";
    }
    ASSERT_TRUE(started && waited) << "the tool never waited for the terminal";
}
#endif

TEST(Batch, AReadErrorCutsALineWithoutGluingTheNextOne) {
#ifndef __linux__
    GTEST_SKIP() << "the read error comes from a Linux terminal that hangs up";
#else
    // The cut line gets no answer and the next file's line stands alone. With --append, a line
    // short enough to hold writes nothing of itself, so that it cannot pass for a checked one;
    // a longer one has been written in part, and that part is ended.
    const std::string long_line(65537, 'A');
    const std::vector<std::pair<std::string, std::string>> sent_and_written{
        {"12\nAB", "124\n124\n"},
        {"12\n" + long_line, "124\n" + long_line + "\n124\n"},
    };
    for (const auto& c : sent_and_written) {
        const std::string& sent = c.first;
        const std::string& expected = c.second;
        Terminal terminal = open_terminal();
        if (!terminal.problem.empty()) {
            GTEST_SKIP() << terminal.problem;
        }
        Outcome outcome;
        append_until_hang_up(terminal, sent, outcome);
        if (HasFatalFailure() || IsSkipped()) {
            return;
        }
        EXPECT_TRUE(outcome.out == expected)
            << outcome.out.substr(0, 20) << "... " << outcome.out.size() << " bytes";
        const std::string prefix = "checkdigit-batch: -:2: line cut short by a read error: ";
        EXPECT_EQ(outcome.err.rfind(prefix, 0), 0U) << outcome.err;
        EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << "one line: " << outcome.err;
        EXPECT_EQ(outcome.status, 1);
    }
#endif
}

struct WrongUse {
    std::vector<std::string> arguments;
    std::string message;
};

TEST(Batch, OptionsAndWrongUse) {
    const std::string usage = "usage: checkdigit-batch [-a | -c] [FILE]...\n"
                              "See checkdigit-batch --help for the options.\n";
    const std::vector<WrongUse> cases{
        {{"-x"}, "checkdigit-batch: unknown option '-x'\n"},
        {{"-ax"}, "checkdigit-batch: unknown option '-x'\n"},
        {{"--appendix"}, "checkdigit-batch: unknown option '--appendix'\n"},
        {{"--\x1B[2J"}, "checkdigit-batch: unknown option '--\\x1B[2J'\n"},
        {{"-a", "-c"}, "checkdigit-batch: --append and --check do not go together\n"},
        {{"-ca"}, "checkdigit-batch: --append and --check do not go together\n"},
        {{"--threads=0"},
         "checkdigit-batch: --threads takes a number of threads from 1 to 1024, not '0'\n"},
        {{"--threads=2x"},
         "checkdigit-batch: --threads takes a number of threads from 1 to 1024, not '2x'\n"},
        {{"--threads=1025"},
         "checkdigit-batch: --threads takes a number of threads from 1 to 1024, not '1025'\n"},
    };
    for (const WrongUse& c : cases) {
        const Outcome outcome = run_batch(c.arguments);
        EXPECT_EQ(outcome.out, "") << c.arguments[0];
        EXPECT_EQ(outcome.err, shown(c.message + usage)) << c.arguments[0];
        EXPECT_EQ(outcome.status, 2) << c.arguments[0];
    }

    // The second line, the kernel path, is the kernel tests' to check.
    Outcome outcome = run_batch({"--version"});
    EXPECT_EQ(outcome.out.rfind(shown("checkdigit-batch " CHECKDIGIT_VERSION "\nkernel: "), 0), 0U)
        << outcome.out;
    EXPECT_EQ(outcome.status, 0);
    outcome = run_batch({"--help"});
    EXPECT_EQ(outcome.out.rfind(shown("usage: checkdigit-batch [-a | -c] [FILE]...\n"), 0), 0U)
        << outcome.out;
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.status, 0);

    // After "--" every argument is a file, even one named like an option.
    outcome = run_batch({"-a", "--", file_with("-x", "12\n")});
    EXPECT_EQ(outcome.out, shown("124\n"));
    EXPECT_EQ(outcome.status, 0);
}

struct OptionOrder {
    std::vector<std::string> arguments;
    enum { help, version, usage_error, appended } answer;
    std::string problem; // for usage_error
};

TEST(Batch, LettersInOneArgumentReadAsSeparateOptions) {
    // From left to right, the first of -h, -V or an unknown option decides, whether the letters
    // stand in one argument or apart; -a with -c is wrong only for a run.
    const std::string help = run_batch({"--help"}).out;
    const std::string version = run_batch({"--version"}).out;
    const std::string usage = "usage: checkdigit-batch [-a | -c] [FILE]...\n"
                              "See checkdigit-batch --help for the options.\n";
    const std::string input = file_with("order.txt", "12\n");
    const std::vector<OptionOrder> cases{
        {{"-xh"}, OptionOrder::usage_error, "unknown option '-x'"},
        {{"-x", "-h"}, OptionOrder::usage_error, "unknown option '-x'"},
        {{"-hx"}, OptionOrder::help, ""},
        {{"-h", "-x"}, OptionOrder::help, ""},
        {{"-hV"}, OptionOrder::help, ""},
        {{"-h", "-V"}, OptionOrder::help, ""},
        {{"-Vh"}, OptionOrder::version, ""},
        {{"-V", "-h"}, OptionOrder::version, ""},
        {{"-acV"}, OptionOrder::version, ""},
        {{"-ah", "-c"}, OptionOrder::help, ""},
        {{"--version", "-x"}, OptionOrder::version, ""},
        {{"-a-"}, OptionOrder::usage_error, "unknown option '-'"},
        {{"-a-h"}, OptionOrder::usage_error, "unknown option '-'"},
        {{"-a", "-"}, OptionOrder::appended, ""}, // "-" alone is standard input
    };
    for (const OptionOrder& c : cases) {
        const Outcome outcome = run_batch(c.arguments, input);
        std::string label;
        for (const std::string& argument : c.arguments) {
            label += argument + " ";
        }
        switch (c.answer) {
        case OptionOrder::help:
        case OptionOrder::version:
            EXPECT_EQ(outcome.out, c.answer == OptionOrder::help ? help : version) << label;
            EXPECT_EQ(outcome.err, "") << label;
            EXPECT_EQ(outcome.status, 0) << label;
            break;
        case OptionOrder::usage_error:
            EXPECT_EQ(outcome.out, "") << label;
            EXPECT_EQ(outcome.err, shown("checkdigit-batch: " + c.problem + "\n" + usage)) << label;
            EXPECT_EQ(outcome.status, 2) << label;
            break;
        case OptionOrder::appended:
            EXPECT_EQ(outcome.out, shown("124\n")) << label;
            EXPECT_EQ(outcome.err, "") << label;
            EXPECT_EQ(outcome.status, 0) << label;
            break;
        }
    }
}

TEST(Batch, FailureReportsArePrintableText) {
    // Each failure is one line of printable ASCII: a CR cannot send the reason back over the
    // name, and the reason keeps the byte's value and column.
    const std::string lines = "12\r4\r\n"      // a CR inside the line; the one before LF ends it
                              "a\\b\n"         // a backslash, doubled so that it reads back
                              "\t1\n"          // a tab
                              "\x01\x1F\x7F\n" // control bytes and DEL
                              "\xC3\xBC"
                              "9\n" // UTF-8, byte by byte
                              "\xFF\n";
    const Outcome outcome = run_batch({"-c", file_with("escapes.txt", lines)});
    EXPECT_EQ(outcome.out,
              shown("escapes.txt:1: 12\\r4: unsupported byte 0x0D at column 3\n"
                    "escapes.txt:2: a\\\\b: unsupported byte 0x5C at column 2\n"
                    "escapes.txt:3: \\t1: unsupported byte 0x09 at column 1\n"
                    "escapes.txt:4: \\x01\\x1F\\x7F: unsupported byte 0x01 at column 1\n"
                    "escapes.txt:5: \\xC3\\xBC9: unsupported byte 0xC3 at column 1\n"
                    "escapes.txt:6: \\xFF: unsupported byte 0xFF at column 1\n"));
    EXPECT_EQ(outcome.status, 1);
    for (const char c : outcome.out) {
        EXPECT_TRUE((c >= 0x20 && c <= 0x7E) || c == '\n' || c == '\r') << static_cast<int>(c);
    }
}

// A table file, the options it is run with, and what comes out.
struct TableCase {
    std::string label;
    std::string name;
    std::string bytes;
    std::vector<std::string> options;
    std::string expected_out; // as the tool writes it, before the platform's line ends
    int status;
    std::string expected_err;
};

// Append mode writes the table's own bytes and line ends, which no platform changes.
std::string shown_table_output(const TableCase& c) {
    const bool append = std::find(c.options.begin(), c.options.end(), "-a") != c.options.end();
    return append ? c.expected_out : shown(c.expected_out);
}

void run_table_cases(const std::vector<TableCase>& cases) {
    for (const TableCase& c : cases) {
        std::vector<std::string> arguments = c.options;
        arguments.push_back(file_with(c.name, c.bytes));
        const Outcome outcome = run_batch(arguments);
        EXPECT_EQ(outcome.out, shown_table_output(c)) << c.label;
        EXPECT_EQ(outcome.err, shown(c.expected_err)) << c.label;
        EXPECT_EQ(outcome.status, c.status) << c.label;
    }
}

// A semicolon CSV as a German spreadsheet writes it: CR LF, a quoted cell with the separator and a
// line break in it, a short row, a code that fails, and a last row without a line end.
const std::string stock_csv = "Nr;Artikelnummer;Bezeichnung\r\n"
                              "1;DE-124;\"Schraube; M6\r\nverzinkt\"\r\n"
                              "2;12 4\r\n"
                              "3;\"1255\";D\xFC"
                              "bel";

TEST(BatchTables, EachModeOnATable) {
    run_table_cases({
        {"compute", "stock.csv", stock_csv, {"--column=Artikelnummer"}, "0\n?\n0\n", 0, ""},
        {"append",
         "stock.csv",
         stock_csv,
         {"-a", "--column", "Artikelnummer"},
         "Nr;Artikelnummer;Bezeichnung;with check character\r\n"
         "1;DE-124;\"Schraube; M6\r\nverzinkt\";DE-1240\r\n"
         "2;12 4;;12 4?\r\n"
         "3;\"1255\";D\xFC"
         "bel;12550",
         0,
         ""},
        {"verify",
         "stock.csv",
         stock_csv,
         {"-c", "--column=2"},
         "stock.csv:2: DE-124: expected 6\n"
         "stock.csv:3: 12 4: unsupported byte 0x20 at column 3\n",
         1,
         "checkdigit-batch: 2 of 3 rows failed\n"},
        {"verify, all hold",
         "held.csv",
         "code,x\n124,\n1255,\n",
         {"-c", "--column=code"},
         "",
         0,
         ""},
        {"a cell that fails is told as -c tells a line",
         "reasons.csv",
         "code\n\"\"\n\"a\tb\"\n\\\n",
         {"-c", "--column=1"},
         "reasons.csv:2: : empty line\n"
         "reasons.csv:3: a\\tb: unsupported byte 0x09 at column 2\n"
         "reasons.csv:4: \\\\: unsupported byte 0x5C at column 1\n",
         1,
         "checkdigit-batch: 3 of 3 rows failed\n"},
    });
}

TEST(BatchTables, TheSeparatorAndQuotesAsSpreadsheetsWriteThem) {
    // As LibreOffice writes TSV: text cells quoted, one with a line break; read without quotes
    // it would have more rows than it has, and an answer inside a quoted cell.
    const std::string libreoffice = "Nr\tName\tCode\n"
                                    "1\t\"Anna\nMaria\"\t124\n"
                                    "2\t\"Bert \"\"B\"\"\"\t125\n";
    // Without a header, a semicolon file whose prices have decimal commas.
    const std::string prices = "0124;1,50\n0125;2,75\n";
    const std::string short_of_the_column = "a,code\n1\n2,124\n3";
    run_table_cases({
        {"LibreOffice TSV, compute", "export.tsv", libreoffice, {"--column=Code"}, "2\n5\n", 0, ""},
        {"LibreOffice TSV, append",
         "export.tsv",
         libreoffice,
         {"-a", "--column=Code"},
         "Nr\tName\tCode\twith check character\n"
         "1\t\"Anna\nMaria\"\t124\t1242\n"
         "2\t\"Bert \"\"B\"\"\"\t125\t1255\n",
         0,
         ""},
        {"decimal commas",
         "prices.csv",
         prices,
         {"-a", "--no-header", "--column=1"},
         "0124;1,50;01249\n0125;2,75;01250\n",
         0,
         ""},
        {"a separator given",
         "prices.csv",
         prices,
         {"--delimiter=,", "--no-header", "--column=2"},
         "1\n0\n",
         0,
         ""},
        // A code that does not start with a quote but holds one is read as it stands; its added
        // cell is quoted in a CSV, and in a TSV written as it stands, which reads back alike.
        {"a quote inside a code, CSV",
         "inner.csv",
         "Nr;Code\n1;12\"4\n2;125\n",
         {"-a", "--column=Code"},
         "Nr;Code;with check character\n1;12\"4;\"12\"\"4?\"\n2;125;1255\n",
         0,
         ""},
        {"a quote inside a code, TSV",
         "inner.tsv",
         "Nr\tCode\n1\t12\"4\n",
         {"-a", "--column=Code"},
         "Nr\tCode\twith check character\n1\t12\"4\t12\"4?\n",
         0,
         ""},
        {"a separator given apart, and any byte",
         "pipes.txt",
         "a|b\n1|12\n",
         {"-a", "--delimiter", "|", "--column=b"},
         "a|b|with check character\n1|12|124\n",
         0,
         ""},
        {"a byte order mark, written through by append alone",
         "marked.csv",
         "\xEF\xBB\xBF"
         "code,name\n125,M\xC3\xBCller\n",
         {"-a", "--column=code"},
         "\xEF\xBB\xBF"
         "code,name,with check character\n125,M\xC3\xBCller,1255\n",
         0,
         ""},
        {"a mark alone is a file without rows, written through",
         "mark.csv",
         "\xEF\xBB\xBF",
         {"-a", "--column=code"},
         "\xEF\xBB\xBF",
         0,
         ""},
        {"the mark is no part of the first name",
         "marked.csv",
         "\xEF\xBB\xBF"
         "code,name\n125,M\xC3\xBCller\n",
         {"--column=code"},
         "5\n",
         0,
         ""},
        {"short rows padded, a lone CR a line end, an empty row",
         "short.csv",
         "a,b,c\r1\n\n2,3\n",
         {"-a", "--column=1"},
         "a,b,c,with check character\r1,,,12\n,,,0\n2,3,,24\n",
         0,
         ""},
        {"a row without the column's cell has an empty code: compute",
         "short.csv",
         short_of_the_column,
         {"--column=code"},
         "0\n2\n0\n",
         0,
         ""},
        {"append",
         "short.csv",
         short_of_the_column,
         {"-a", "--column=code"},
         "a,code,with check character\n1,,0\n2,124,1242\n3,,0",
         0,
         ""},
        {"verify",
         "short.csv",
         short_of_the_column,
         {"-c", "--column=code"},
         "short.csv:2: : empty line\nshort.csv:4: : empty line\n",
         1,
         "checkdigit-batch: 2 of 3 rows failed\n"},
    });
}

TEST(BatchTables, ProblemsOfATable) {
    const std::string columns = "Nr;Name;Code\n1;A;124\n";
    run_table_cases({
        {"an unclosed quote, told with its row and cell",
         "unclosed.csv",
         "name,code\n\"Anna,124\nBert,\"125\n",
         {"--column=code"},
         "2\n?\n",
         1,
         "checkdigit-batch: unclosed.csv:2: a quote in cell 1 is not closed where the cell ends\n"
         "checkdigit-batch: unclosed.csv:3: a quote in cell 2 is not closed where the cell "
         "ends\n"},
        {"an unknown name",
         "columns.csv",
         columns,
         {"--column=code"},
         "",
         2,
         "checkdigit-batch: columns.csv: no column is named 'code'; the columns: 'Nr', 'Name', "
         "'Code'\n"},
        {"a name shown escaped",
         "columns.csv",
         "a\tb\n",
         {"--column=\x1B"},
         "",
         2,
         "checkdigit-batch: columns.csv: no column is named '\\x1B'; the columns: 'a', 'b'\n"},
        {"a number past the last column",
         "columns.csv",
         columns,
         {"--column=4"},
         "",
         2,
         "checkdigit-batch: columns.csv: no column 4: the table has 3 columns\n"},
        {"a number past any column",
         "columns.csv",
         columns,
         {"--column=99999999999999999999999"},
         "",
         2,
         "checkdigit-batch: columns.csv: no column 99999999999999999999999: the table has 3 "
         "columns\n"},
        {"an empty file has no rows to answer", "empty.csv", "", {"-a", "--column=x"}, "", 0, ""},
    });
    // The files after one without the column are still read; the status is the worst.
    const Outcome outcome = run_batch({"--column=Code", file_with("columns.csv", columns),
                                       file_with("wrong.csv", "a,b\n1,2\n"), "-"},
                                      file_with("input.csv", "Code\n125\n"));
    EXPECT_EQ(outcome.out, shown("2\n5\n"));
    EXPECT_EQ(outcome.err,
              shown("checkdigit-batch: wrong.csv: no column is named 'Code'; the columns: 'a', "
                    "'b'\n"));
    EXPECT_EQ(outcome.status, 2);
}

TEST(BatchTables, AFileThatCannotBeReadIsToldAndTheOthersRead) {
    const std::string table = file_with("table.csv", "code\n12\n");
    const Outcome missing = run_batch({"-a", "--column=code", table, "missing.csv", table});
    EXPECT_EQ(missing.out,
              "code,with check character\n12,124\ncode,with check character\n12,124\n");
    EXPECT_EQ(missing.err, shown("checkdigit-batch: missing.csv: No such file or directory\n"));
    EXPECT_EQ(missing.status, 1);
    // A directory opens on some systems and fails on its first read; either way it is told.
    const Outcome directory = run_batch({"--column=1", ".", table});
    EXPECT_EQ(directory.out, shown("4\n"));
    EXPECT_EQ(directory.err.rfind("checkdigit-batch: .: ", 0), 0U) << directory.err;
    EXPECT_EQ(directory.status, 1);
}

TEST(BatchTables, WrongTableOptions) {
    const std::string usage = "usage: checkdigit-batch [-a | -c] [FILE]...\n"
                              "See checkdigit-batch --help for the options.\n";
    const std::vector<WrongUse> cases{
        {{"--column=0"}, "checkdigit-batch: --column counts the columns from 1\n"},
        {{"--column="}, "checkdigit-batch: --column needs a column's name or number\n"},
        {{"--column"}, "checkdigit-batch: --column needs a value\n"},
        {{"--column=1", "--delimiter"}, "checkdigit-batch: --delimiter needs a value\n"},
        {{"--column=1", "--delimiter=;;"},
         "checkdigit-batch: --delimiter takes one byte, not a quote or a line end: ';;'\n"},
        {{"--column=1", "--delimiter=\""},
         "checkdigit-batch: --delimiter takes one byte, not a quote or a line end: '\"'\n"},
        {{"--delimiter=;"}, "checkdigit-batch: --delimiter needs --column\n"},
        {{"--no-header"}, "checkdigit-batch: --no-header needs --column\n"},
        {{"--no-header", "--column=Code"},
         "checkdigit-batch: --no-header needs the column's number, since no row names the "
         "columns\n"},
        {{"--column=1", "-a", "-c"}, "checkdigit-batch: --append and --check do not go together\n"},
        {{"--no-header=1"}, "checkdigit-batch: unknown option '--no-header=1'\n"},
    };
    for (const WrongUse& c : cases) {
        const Outcome outcome = run_batch(c.arguments);
        EXPECT_EQ(outcome.out, "") << c.arguments[0];
        EXPECT_EQ(outcome.err, shown(c.message + usage)) << c.message;
        EXPECT_EQ(outcome.status, 2) << c.message;
    }
}

TEST(Batch, ReportsAFailedWrite) {
    const std::string file = file_with("write.txt", "12\n");
    for (const Stdout target : {Stdout::failing, Stdout::closed}) {
        for (const std::vector<std::string>& arguments :
             {std::vector<std::string>{file}, std::vector<std::string>{"--help"}}) {
            const Outcome outcome = run_batch(arguments, {}, target);
            const std::string prefix = "checkdigit-batch: write error: ";
            EXPECT_EQ(outcome.status, 1) << arguments[0];
            EXPECT_EQ(outcome.err.compare(0, prefix.size(), prefix), 0) << outcome.err;
            EXPECT_EQ(outcome.err.find(newline), outcome.err.size() - std::string(newline).size())
                << "one line: " << outcome.err;
        }
    }
}

} // namespace
