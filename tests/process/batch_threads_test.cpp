// checkdigit-batch on a file or a table of several slices, which it answers on several threads:
// the same bytes, messages and status as on one thread, in every mode. Apart from the process
// tests, which run on every kernel path and under valgrind, where a few runs over megabytes would
// take minutes.
#include "reference.h"
#include "run_process.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

// Longer than the tool reads at once, so that lines span reads.
constexpr std::size_t longer_than_a_read = (std::size_t{1} << 18U) + 12345U;

Outcome run_batch(const std::vector<std::string>& arguments, const std::string& input = {},
                  Stdout target = Stdout::captured) {
    return run_process(CHECKDIGIT_BATCH_EXECUTABLE, arguments, target, input);
}

std::string file_with(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary | std::ios::trunc) << bytes;
    return name;
}

char check_of(const std::string& code) {
    return reference_check_digit(reinterpret_cast<const unsigned char*>(code.data()), code.size());
}

// A file of several slices, as several threads share it out: lines with and without their check
// characters, CR LF, an unsupported byte now and then, a line longer than a slice, a byte order
// mark at the start, and a last line without LF.
std::string file_for_threads() {
    std::mt19937 random(38U);
    std::string text = "\xEF\xBB\xBF";
    while (text.size() < (std::size_t{9} << 20U)) {
        std::string code;
        for (std::size_t i = random() % 20U; i > 0; --i) {
            code += "0123456789abcXYZ-*"[random() % 18U];
        }
        if (random() % 3U == 0) {
            code += check_of(code);
        }
        if (random() % 100U == 0) {
            code += '\xFC';
        }
        text += code + (random() % 7U == 0 ? "\r\n" : "\n");
        if (text.size() % 3000000U < 20U) {
            text += std::string(longer_than_a_read * 10, '5') + "\n";
        }
    }
    return text + "DE-12*ab";
}

TEST(BatchThreads, ALargeFileOnAnyNumberOfThreadsAsOnOne) {
    const std::string file = file_with("threads.txt", file_for_threads());
    for (const std::vector<std::string>& mode :
         {std::vector<std::string>{}, std::vector<std::string>{"-a"},
          std::vector<std::string>{"-c"}}) {
        std::vector<std::string> one = mode;
        one.insert(one.end(), {"--threads=1", file, "-", file});
        const Outcome expected = run_batch(one, file);
        ASSERT_GT(expected.out.size(), 1000000U);
        for (const char* threads : {"--threads=2", "--threads=3", "--threads=8"}) {
            std::vector<std::string> arguments = mode;
            // Standard input too, read once whole: a second "-" finds it at its end.
            arguments.insert(arguments.end(), {threads, file, "-", file, "-"});
            const Outcome outcome = run_batch(arguments, file);
            EXPECT_TRUE(outcome.out == expected.out)
                << threads << " " << outcome.out.size() << " bytes, not " << expected.out.size();
            EXPECT_EQ(outcome.err, expected.err) << threads;
            EXPECT_EQ(outcome.status, expected.status) << threads;
        }
    }
    const Outcome outcome = run_batch({"--threads=4", file}, {}, Stdout::failing);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err.rfind("checkdigit-batch: write error: ", 0), 0U) << outcome.err;
}

// A table of several slices: a quoted header, rows with and without their check characters, CR
// LF, short rows, and in its fourth slice a quoted cell that holds line feeds; a last row without
// LF.
std::string table_for_threads() {
    std::mt19937 random(39U);
    std::string text = "\"Nr\";\"Code\";\"Preis\"\r\n";
    for (std::size_t row = 1; text.size() < (std::size_t{13} << 20U); ++row) {
        std::string code;
        for (std::size_t i = random() % 16U; i > 0; --i) {
            code += "0123456789ABCXYZ-"[random() % 17U];
        }
        if (random() % 5U != 0) {
            code += check_of(code);
        }
        text += std::to_string(row) + (random() % 50U == 0 ? "" : ";" + code + ";1,50") +
                (random() % 7U == 0 ? "\r\n" : "\n");
        if (row == 400000) {
            text += "0;\"12\n3;4\n\";\"x\"\"\n\"\n";
        }
    }
    return text + "9;DE-12*ab";
}

TEST(BatchThreads, ALargeTableOnAnyNumberOfThreadsAsOnOne) {
    const std::string file = file_with("threads.csv", table_for_threads());
    for (const std::vector<std::string>& mode : {std::vector<std::string>{"--column=Code"},
                                                 std::vector<std::string>{"-a", "--column=Code"},
                                                 std::vector<std::string>{"-c", "--column=Code"}}) {
        std::vector<std::string> one = mode;
        one.insert(one.end(), {"--threads=1", file, file});
        const Outcome expected = run_batch(one);
        ASSERT_GT(expected.out.size(), 500000U);
        for (const char* threads : {"--threads=2", "--threads=3", "--threads=8"}) {
            std::vector<std::string> arguments = mode;
            arguments.insert(arguments.end(), {threads, file, file});
            const Outcome outcome = run_batch(arguments);
            EXPECT_TRUE(outcome.out == expected.out)
                << mode[0] << " " << threads << " " << outcome.out.size() << " bytes, not "
                << expected.out.size();
            EXPECT_EQ(outcome.err, expected.err) << threads;
            EXPECT_EQ(outcome.status, expected.status) << threads;
        }
    }
    const Outcome outcome = run_batch({"--column=Code", "--threads=4", file}, {}, Stdout::failing);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err.rfind("checkdigit-batch: write error: ", 0), 0U) << outcome.err;
}

} // namespace
