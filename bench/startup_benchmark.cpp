// The whole run of the one-shot tool, start-up included: this build's (static on glibc in the bench
// preset), the release preset's static musl build and a static C program that does nothing, each
// given the same argument. Once, started without a shell; and 1000 times from a shell loop, as a
// script calls the tool.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

void run_once(benchmark::State& state, std::vector<std::string> words) {
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int status = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0 ||
        waitpid(pid, &status, 0) != pid) {
        state.SkipWithError(("cannot run " + words[0]).c_str());
    }
    posix_spawn_file_actions_destroy(&actions);
}

// The musl tool comes from another build, named when this one is configured; a program that
// cannot be started is told before it is timed.
bool runnable(benchmark::State& state, const char* program) {
    if (*program == '\0') {
        state.SkipWithError("no musl build named: configure with -DCHECKDIGIT_MUSL_TOOL=PATH");
        return false;
    }
    run_once(state, {program, "0"});
    return !state.error_occurred();
}

void startup(benchmark::State& state, const char* program) {
    // Argument 0 is a 12-character code, argument 1 the longest argument Linux passes.
    const std::string argument =
        state.range(0) == 0 ? std::string("DE-12*ab1234") : std::string(131071, '7');
    if (!runnable(state, program)) {
        return;
    }
    for (auto _ : state) {
        run_once(state, {program, argument});
    }
}

void shell_loop(benchmark::State& state, const char* program) {
    // The program comes in as $0, so the loop needs no quoting of its path.
    const std::string loop =
        "i=0; while [ $i -lt 1000 ]; do \"$0\" 'DE-12*ab1234'; i=$((i + 1)); done";
    if (!runnable(state, program)) {
        return;
    }
    for (auto _ : state) {
        run_once(state, {"/bin/sh", "-c", loop, program});
    }
}

BENCHMARK_CAPTURE(startup, do_nothing, DO_NOTHING_EXECUTABLE)->Arg(0)->Arg(1)->UseRealTime();
BENCHMARK_CAPTURE(startup, checkdigit_glibc, CHECKDIGIT_EXECUTABLE)->Arg(0)->Arg(1)->UseRealTime();
BENCHMARK_CAPTURE(startup, checkdigit_musl, CHECKDIGIT_MUSL_EXECUTABLE)
    ->Arg(0)
    ->Arg(1)
    ->UseRealTime();

BENCHMARK_CAPTURE(shell_loop, do_nothing, DO_NOTHING_EXECUTABLE)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(shell_loop, checkdigit_glibc, CHECKDIGIT_EXECUTABLE)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(shell_loop, checkdigit_musl, CHECKDIGIT_MUSL_EXECUTABLE)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
