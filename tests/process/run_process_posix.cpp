/*
 * Starts a child with posix_spawn, its three standard descriptors set by file actions, and gathers
 * its output through two pipes, its exit status and its peak memory. The parent drops its own
 * write ends before it reads, reads both pipes to their end, and only then waits for the child. A
 * failure before or at the start gives the default Outcome, whose status is -1.
 */
#include "run_process.h"

#include <algorithm>
#include <fcntl.h>
#include <initializer_list>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// The words that start a program under the build's emulator, when there is one.
#ifndef CHECKDIGIT_EMULATOR
#define CHECKDIGIT_EMULATOR
#endif

std::string read_all(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t got = 0;
    // Both the end of the data (0) and an error (-1) stop the loop; what came before is returned.
    while ((got = read(fd, buffer, sizeof buffer)) > 0) {
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
}

namespace {

// The file `output` opened for the child's standard output, from its end on: its descriptor, or
// -1.
int open_at_end(const std::string& output, Stdout target) {
    // Without O_CREAT the file must exist already. With O_APPEND each write goes to the current
    // end; otherwise writes go on from the offset that lseek sets, which the child's duplicate
    // shares.
    const int fd = open(output.c_str(), O_WRONLY | (target == Stdout::appended ? O_APPEND : 0));
    if (fd >= 0 && lseek(fd, 0, SEEK_END) < 0) {
        close(fd);
        return -1;
    }
    return fd;
}

void close_if_open(int fd) {
    if (fd >= 0) {
        close(fd);
    }
}

} // namespace

Outcome run_process(const char* program, const std::vector<std::string>& arguments, Stdout target,
                    const std::string& input, const std::string& output) {
    const bool to_file = target == Stdout::appended || target == Stdout::at_end;
    const int output_file = to_file ? open_at_end(output, target) : -1;
    if (to_file && output_file < 0) {
        return {};
    }
    std::vector<char*> argv;
    // The macro stands for comma-separated strings or for nothing, so the list's type is spelled
    // out: an empty pair of braces has none to deduce.
    for (const char* word : std::initializer_list<const char*>{CHECKDIGIT_EMULATOR}) {
        argv.push_back(const_cast<char*>(word));
    }
    argv.push_back(const_cast<char*>(program));
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);

    int out[2];
    int err[2];
    if (pipe(out) != 0) {
        close_if_open(output_file);
        return {};
    }
    if (pipe(err) != 0) {
        close(out[0]);
        close(out[1]);
        close_if_open(output_file);
        return {};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, input.empty() ? "/dev/null" : input.c_str(),
                                     O_RDONLY, 0);
    switch (target) {
    case Stdout::captured:
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        break;
    case Stdout::failing:
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/full", O_WRONLY, 0);
        break;
    case Stdout::closed:
        posix_spawn_file_actions_addclose(&actions, 1);
        break;
    case Stdout::null:
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        break;
    case Stdout::appended:
    case Stdout::at_end:
        posix_spawn_file_actions_adddup2(&actions, output_file, 1);
        posix_spawn_file_actions_addclose(&actions, output_file);
        break;
    }
    // The child carries out the actions in the order they were added, so the pipe ends must be
    // duplicated before the originals are closed.
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    for (const int fd : {out[0], out[1], err[0], err[1]}) {
        posix_spawn_file_actions_addclose(&actions, fd);
    }
    // The child takes the limit on the size of a file from here, where it holds only until the
    // child has started.
    rlimit file_size{};
    const bool limited = to_file && getrlimit(RLIMIT_FSIZE, &file_size) == 0;
    if (limited) {
        rlimit lower = file_size;
        // Only the soft limit drops, so the parent can raise it again after the spawn. A child
        // that passes it gets SIGXFSZ, whose default action ends it.
        lower.rlim_cur = std::min<rlim_t>(file_size.rlim_cur, largest_output_file);
        setrlimit(RLIMIT_FSIZE, &lower);
    }
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    if (limited) {
        setrlimit(RLIMIT_FSIZE, &file_size);
    }
    posix_spawn_file_actions_destroy(&actions);
    // While a write end stays open here, read_all never sees the end of that pipe. When standard
    // output is not captured, no writer is left and its read ends at once with an empty string.
    close(out[1]);
    close(err[1]);
    close_if_open(output_file);

    Outcome outcome;
    if (spawned == 0) {
        // What the child writes on standard error is far less than a pipe holds, so that pipe can
        // wait until standard output ends.
        outcome.out = read_all(out[0]);
        outcome.err = read_all(err[0]);
        int wait_status = 0;
        rusage usage{};
        // A child ended by a signal fails WIFEXITED, so status and peak memory both stay -1.
        if (wait4(pid, &wait_status, 0, &usage) == pid && WIFEXITED(wait_status)) {
            outcome.status = WEXITSTATUS(wait_status);
            outcome.peak_memory_kib = usage.ru_maxrss;
        }
    }
    close(out[0]);
    close(err[0]);
    return outcome;
}
