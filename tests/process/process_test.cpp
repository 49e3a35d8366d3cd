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
