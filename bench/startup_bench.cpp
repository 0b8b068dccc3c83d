// startup_bench [--pairs N] [--warmup N] PROBE BARE
//
// Start-up to the first painted window: the program (PROBE, the program's own
// main with the first-paint marker) against the bare program (BARE, the
// intro picture alone), each started in a working directory with a ready
// banco/ whose table "A" holds 10^4 contacts. The time of a run is from just
// before the process is spawned to its first paint flushed to the display,
// both on CLOCK_MONOTONIC. The sides alternate, which one goes first changing
// from pair to pair; the warm-up pairs are not counted.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"

extern char** environ;

namespace {

constexpr const char* kUsage = "startup_bench [--pairs N] [--warmup N] PROBE BARE";
constexpr int kTimeoutMs = 30'000;

// One run: the moments of the marker line, relative to the spawn.
struct Run {
    double app = 0, show = 0, expose = 0, paint = 0, flushed = 0;
    int x = 0, y = 0, width = 0, height = 0;
};

struct Child {
    pid_t pid = -1;
    int out = -1;
};

Child Spawn(const std::string& program, const std::string& workDir, const std::string& log) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    Child child;
    const int error = posix_spawn(&child.pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (error != 0) {
        ::close(pipeFds[0]);
        throw std::runtime_error("cannot start " + program + ": " + std::strerror(error));
    }
    child.out = pipeFds[0];
    return child;
}

// The child's status after it ends; it is killed when it does not end in time.
int Reap(pid_t pid, int timeoutMs) {
    int status = 0;
    for (int waited = 0; waited < timeoutMs; ++waited) {
        if (::waitpid(pid, &status, WNOHANG) == pid) return status;
        ::usleep(1000);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return status;
}

std::string Tail(const std::string& log) {
    std::ifstream in(log);
    std::stringstream s;
    s << in.rdbuf();
    const std::string all = s.str();
    return all.size() > 2000 ? all.substr(all.size() - 2000) : all;
}

Run Measure(const std::string& program, const std::string& workDir, const std::string& log) {
    const std::int64_t start = bench::NowNs();
    Child child = Spawn(program, workDir, log);
    std::string line;
    char buffer[512];
    pollfd fd{child.out, POLLIN, 0};
    while (line.find('\n') == std::string::npos) {
        const int remaining = kTimeoutMs - static_cast<int>(bench::Ms(bench::NowNs() - start));
        if (remaining <= 0 || ::poll(&fd, 1, remaining) <= 0) break;
        const ssize_t n = ::read(child.out, buffer, sizeof buffer);
        if (n <= 0) break;
        line.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(child.out);
    const int status = Reap(child.pid, kTimeoutMs);
    long long t[5] = {};
    Run run;
    if (std::sscanf(line.c_str(), "first-paint %lld %lld %lld %lld %lld %d %d %d %d", &t[0], &t[1], &t[2], &t[3],
                    &t[4], &run.x, &run.y, &run.width, &run.height) != 9)
        throw std::runtime_error(program + " gave no first-paint line (status " + std::to_string(status) +
                                 "); its error stream:\n" + Tail(log));
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(program + " did not end cleanly (status " + std::to_string(status) + ")");
    double* moments[] = {&run.app, &run.show, &run.expose, &run.paint, &run.flushed};
    for (int i = 0; i < 5; ++i) *moments[i] = t[i] ? bench::Ms(t[i] - start) : 0;
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    int pairs = 30;
    int warmup = 2;
    std::vector<std::string> programs;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--pairs") pairs = bench::IntArgument(i + 1 < argc ? argv[++i] : nullptr, kUsage);
        else if (a == "--warmup") warmup = bench::IntArgument(i + 1 < argc ? argv[++i] : nullptr, kUsage);
        else programs.push_back(std::filesystem::absolute(a).string());  // it starts in another folder
    }
    if (programs.size() != 2 || pairs < 1) {
        std::fprintf(stderr, "usage: %s\n", kUsage);
        return 2;
    }
    try {
        bench::TempFolder work("startup-bench");
        bench::MakeDataFolder(work.Path(), 10'000);
        bench::KeepRuntimeFolderIn(work.Path());
        const std::string log = work.Path() + "/programs.log";
        const char* side[] = {"program", "bare"};
        std::vector<Run> runs[2];
        for (int pair = -warmup; pair < pairs; ++pair) {
            Run r[2];
            const int first = (pair + warmup) % 2;  // who goes first alternates
            r[first] = Measure(programs[first], work.Path(), log);
            r[1 - first] = Measure(programs[1 - first], work.Path(), log);
            for (int s = 0; s < 2; ++s) {
                if (r[s].width != 619 || r[s].height != 416)
                    throw std::runtime_error(std::string(side[s]) + ": the first painted window is " +
                                             std::to_string(r[s].width) + " x " + std::to_string(r[s].height) +
                                             ", not the 619 x 416 intro");
            }
            if (r[0].x != r[1].x || r[0].y != r[1].y)
                throw std::runtime_error("the two windows are not at the same place");
            if (pair < 0) continue;
            std::printf("pair %2d  program %7.2f ms  bare %7.2f ms\n", pair + 1, r[0].flushed, r[1].flushed);
            for (int s = 0; s < 2; ++s) runs[s].push_back(r[s]);
        }
        // Where the time goes: the median moment of each step, from the spawn.
        const char* steps[] = {"application object made", "first window shown", "first expose",
                               "first paint begun", "paint flushed (the measure)"};
        double Run::*members[] = {&Run::app, &Run::show, &Run::expose, &Run::paint, &Run::flushed};
        std::printf("\nmedian moments from the spawn, ms      program     bare\n");
        double median[2][5];
        for (int m = 0; m < 5; ++m) {
            for (int s = 0; s < 2; ++s) {
                std::vector<double> values;
                for (const Run& run : runs[s]) values.push_back(run.*members[m]);
                median[s][m] = bench::Median(values);
            }
            std::printf("  %-36s %8.2f %8.2f\n", steps[m], median[0][m], median[1][m]);
        }
        std::vector<double> ratios;
        for (int i = 0; i < pairs; ++i) ratios.push_back(runs[0][i].flushed / runs[1][i].flushed);
        std::printf("\nthe pairs' own ratios, median: %.2f\n", bench::Median(ratios));
        bench::PrintResult("start-up to first paint, ms (" + std::to_string(pairs) + " pairs)", median[0][4],
                           median[1][4]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "startup_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
