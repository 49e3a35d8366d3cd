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
};

struct Outcome {
    std::string out;
    std::string err;
    int status = -1;           // -1 when the program could not be run or did not exit normally
    long peak_memory_kib = -1; // the child's peak resident memory, where the platform tells
};

// Standard input comes from the file `input`, or is empty when `input` is empty.
Outcome run_process(const char* program, const std::vector<std::string>& arguments, Stdout target,
                    const std::string& input = {});

#ifndef _WIN32
// Everything that a descriptor gives until its end.
std::string read_all(int fd);
#endif

#endif
