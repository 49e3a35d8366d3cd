// Runs a program without a shell and collects what it wrote and its exit status.
#ifndef CHECKDIGIT_TESTS_RUN_PROCESS_H
#define CHECKDIGIT_TESTS_RUN_PROCESS_H

#include <string>
#include <vector>

// Where the child's standard output goes; standard error is always captured.
enum class Stdout {
    captured,
    failing, // accepts the open but fails every write: /dev/full, or a pipe nobody reads on Windows
    closed,
    null,     // the null device: /dev/null, or NUL on Windows
    appended, // the file `output`, opened for appending
    at_end,   // the file `output`, written from its end on but not opened for appending
};

// The most bytes that the child may write to a file as its standard output: one that writes
// more is ended (its status -1), so that a tool writing without end fails the test rather than
// filling the disk.
constexpr long long largest_output_file = 1LL << 20U;

struct Outcome {
    std::string out;
    std::string err;
    int status = -1;           // -1 when the program could not be run or did not exit normally
    long peak_memory_kib = -1; // the child's peak resident memory, where the platform tells
};

// Standard input comes from the file `input`, or is empty when `input` is empty. The arguments
// and the names of files are UTF-8; on Windows the child gets them in UTF-16, where the
// three-byte form of a surrogate's code stands for that surrogate alone.
Outcome run_process(const char* program, const std::vector<std::string>& arguments, Stdout target,
                    const std::string& input = {}, const std::string& output = {});

#ifdef _WIN32
// UTF-8 text in UTF-16, with a lone surrogate where its code's three-byte form stands; a byte
// that begins no whole form becomes U+FFFD.
std::wstring utf16_of(const std::string& text);
#endif

#ifndef _WIN32
// Everything that a descriptor gives until its end.
std::string read_all(int fd);
#endif

#endif
