// The executable as a process, started without a shell: its exact output bytes and status.
#include "run_process.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace {

#ifdef _WIN32
// Standard output and error are in text mode: each LF reaches the pipe as CR LF.
constexpr const char* newline = "\r\n";
// The whole command line holds at most 32767 characters, the program's path included.
constexpr std::size_t longest_argument = 32001;
// 16001 doubled ones and 16000 plain ones make 48002.
constexpr char longest_ones_check = '2';
#else
constexpr const char* newline = "\n";
// The longest argument Linux passes; 65536 doubled ones and 65535 plain ones make 196607.
constexpr std::size_t longest_argument = 131071;
constexpr char longest_ones_check = '7';
#endif

Outcome run_checkdigit(const std::vector<std::string>& arguments,
                       Stdout target = Stdout::captured) {
    return run_process(CHECKDIGIT_EXECUTABLE, arguments, target);
}

std::string report_line(char check) {
    return std::string("Pr\374fziffer = ") + check + newline; // the u-umlaut is Latin-1 0xFC
}

struct Argued {
    std::vector<std::string> arguments;
    char check;
};

TEST(Process, WritesTheReportLineAndExits15) {
    const std::string longest_ones(longest_argument, '1');
    const std::vector<Argued> cases{
        {{"DE-12*ab"}, '9'},
        {{"12", "34"}, '4'}, // further arguments are ignored
        {{""}, '0'},
        {{"1 2"}, '?'},
        {{"\xC3\xA9"}, '?'}, // e-acute in UTF-8; its bytes are non-ASCII in any code page
        {{longest_ones}, longest_ones_check},
        {{longest_ones.substr(1) + "+"}, '?'}, // the last byte is read too
    };
    for (const Argued& c : cases) {
        const Outcome outcome = run_checkdigit(c.arguments);
        const std::string shown = c.arguments[0].substr(0, 20);
        EXPECT_EQ(outcome.out, report_line(c.check)) << "argument " << shown;
        EXPECT_EQ(outcome.err, "") << "argument " << shown;
        EXPECT_EQ(outcome.status, 15) << "argument " << shown;
    }
}

struct Named {
    std::string code;
    const char* what;
};

TEST(Process, EveryCharacterOutsideAsciiIsUnsupported) {
    // Look-alikes of accepted characters, which a legacy code page maps to them best fit, and
    // characters that it lacks; a lone surrogate (given here as its code's three UTF-8 bytes) is
    // no letter either.
    const std::vector<Named> cases{
        {"\xC5\x81-12", "Polish L with stroke"},
        {"z\xC5\xBA", "z with acute"},
        {"A1\xCE\x93", "Greek capital gamma"},
        {"\xEF\xBC\x91\xEF\xBC\x92\xEF\xBC\x93", "full-width 123"},
        {"\xEF\xBC\xA1", "full-width A"},
        {"12\xE2\x80\x90", "hyphen U+2010"},
        {"\xE6\x97\xA5\xE6\x9C\xAC", "Japanese"},
        {"\xF0\x9D\x9F\x8F", "bold digit one, beyond U+FFFF"},
        {"\xED\xA0\x80-12", "high surrogate alone"},
        {"12\xED\xB0\x80", "low surrogate alone"},
    };
    for (const Named& c : cases) {
        const Outcome outcome = run_checkdigit({c.code});
        EXPECT_EQ(outcome.out, report_line('?')) << c.what;
        EXPECT_EQ(outcome.err, "") << c.what;
        EXPECT_EQ(outcome.status, 15) << c.what;
    }
}

TEST(Process, WithoutACodeGivesUsage) {
    const Outcome outcome = run_checkdigit({});
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, std::string("usage: checkdigit CODE") + newline);
    EXPECT_EQ(outcome.status, 2);
}

TEST(Process, ReportsAFailedWrite) {
    for (const Stdout target : {Stdout::failing, Stdout::closed}) {
        const Outcome outcome = run_checkdigit({"12"}, target);
        const std::string prefix = "checkdigit: write error: ";
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.err.compare(0, prefix.size(), prefix), 0) << outcome.err;
        EXPECT_EQ(outcome.err.find(newline), outcome.err.size() - std::string(newline).size())
            << "one line: " << outcome.err;
    }
}

} // namespace
