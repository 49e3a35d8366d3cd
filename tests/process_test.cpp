// The executable as a process, started without a shell: its exact output bytes and status.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

// Both targets other than captured make the child's writes fail: /dev/full opens but has no room,
// and closed leaves no descriptor 1.
enum class Stdout { captured, dev_full, closed };

struct Outcome {
    std::string out;
    std::string err;
    // Stays -1 unless the child starts and exits normally.
    int status = -1;
};

// The end comes only when every write end is closed, so the caller must close its own copy first.
std::string read_all(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = read(fd, buffer, sizeof buffer)) > 0) {
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
}

Outcome run_checkdigit(const std::vector<std::string>& arguments, Stdout target = Stdout::captured) {
    // This word is only the name the child sees; posix_spawn takes the path separately. The other
    // pointers borrow from `arguments`, which must outlive the spawn.
    std::vector<char*> argv{const_cast<char*>("checkdigit")};
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);

    int out[2];
    int err[2];
    if (pipe(out) != 0 || pipe(err) != 0) {
        ADD_FAILURE() << "pipe failed";
        return {};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    switch (target) {
    case Stdout::captured: posix_spawn_file_actions_adddup2(&actions, out[1], 1); break;
    case Stdout::dev_full: posix_spawn_file_actions_addopen(&actions, 1, "/dev/full", O_WRONLY, 0); break;
    case Stdout::closed: posix_spawn_file_actions_addclose(&actions, 1); break;
    }
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    // The order matters: dup2 must copy the pipe ends to 1 and 2 before they are closed.
    for (const int fd : {out[0], out[1], err[0], err[1]}) {
        posix_spawn_file_actions_addclose(&actions, fd);
    }

    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, CHECKDIGIT_EXECUTABLE, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    close(err[1]);
    Outcome outcome;
    if (spawned == 0) {
        // Reading comes before waitpid because a child that fills its output pipe blocks until
        // someone reads, and would never exit.
        outcome.out = read_all(out[0]);
        outcome.err = read_all(err[0]);
        int wait_status = 0;
        waitpid(pid, &wait_status, 0);
        outcome.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
    } else {
        ADD_FAILURE() << "cannot start " << CHECKDIGIT_EXECUTABLE;
    }
    close(out[0]);
    close(err[0]);
    return outcome;
}

std::string report_line(char check) {
    // The literal is split because a hex escape takes in every hex digit after it, and f is one.
    return std::string("Pr\xFC" "fziffer = ") + check + "\n";
}

struct Argued {
    std::vector<std::string> arguments;
    char check;
};

TEST(Process, WritesTheReportLineAndExits15) {
    const std::string longest_ones(131071, '1'); // the longest argument Linux passes
    // Values are doubled and plain in turn, less 9 when a doubled one passes 9: DE-12*ab gives 0,
    // 1, 0, 1, 4, 0, 5, 8, which sum to 19, hence '9'.
    const std::vector<Argued> cases{
        {{"DE-12*ab"}, '9'},
        {{"12", "34"}, '4'}, // further arguments are ignored
        {{""}, '0'},
        {{"1 2"}, '?'},
        {{"\xC3\xA9"}, '?'}, // e-acute in UTF-8
        {{longest_ones}, '7'},
        {{longest_ones.substr(1) + "+"}, '?'},
    };
    for (const Argued& c : cases) {
        const Outcome outcome = run_checkdigit(c.arguments);
        EXPECT_EQ(outcome.out, report_line(c.check)) << "argument " << c.arguments[0].substr(0, 20);
        EXPECT_EQ(outcome.err, "");
        EXPECT_EQ(outcome.status, 15);
    }
}

TEST(Process, WithoutACodeGivesUsage) {
    const Outcome outcome = run_checkdigit({});
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, "usage: checkdigit CODE\n");
    EXPECT_EQ(outcome.status, 2);
}

TEST(Process, ReportsAFailedWrite) {
    for (const Stdout target : {Stdout::dev_full, Stdout::closed}) {
        const Outcome outcome = run_checkdigit({"12"}, target);
        EXPECT_EQ(outcome.status, 1);
        // Searching back from position 0 can match only at the start; below, a first LF in last
        // place means exactly one line.
        EXPECT_EQ(outcome.err.rfind("checkdigit: write error: ", 0), 0U) << outcome.err;
        EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << "one line: " << outcome.err;
    }
}

} // namespace
