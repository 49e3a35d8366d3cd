// The whole run of the tool, start-up included, against a C program that does nothing, each
// started without a shell and given the same argument.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace {

void run_once(benchmark::State& state, const char* program, const std::string& argument) {
    char* const argv[] = {const_cast<char*>(program), const_cast<char*>(argument.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int status = 0;
    if (posix_spawn(&pid, program, &actions, nullptr, argv, environ) != 0 ||
        waitpid(pid, &status, 0) != pid) {
        state.SkipWithError("cannot run the program");
    }
    posix_spawn_file_actions_destroy(&actions);
}

void startup(benchmark::State& state, const char* program) {
    // Argument 0 is a 12-character code, argument 1 the longest argument Linux passes.
    const std::string argument =
        state.range(0) == 0 ? std::string("DE-12*ab1234") : std::string(131071, '7');
    for (auto _ : state) {
        run_once(state, program, argument);
    }
}

BENCHMARK_CAPTURE(startup, do_nothing, DO_NOTHING_EXECUTABLE)->Arg(0)->Arg(1)->UseRealTime();
BENCHMARK_CAPTURE(startup, checkdigit, CHECKDIGIT_EXECUTABLE)->Arg(0)->Arg(1)->UseRealTime();

} // namespace
