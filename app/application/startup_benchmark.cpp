// Start-up of the real program to its first idle event (the log's last start-up line, "Resuming
// renderers...done", is written just before the loop goes idle) beside a minimal toolkit program with the
// same OpenGL test and one frame, each started as a process under the same X display; runs alternate.
// Run on an X server (cmake/run_under_xvfb.sh -- ...): startup_benchmark quorvelrt startup_baseline [project.qvt]
#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "app/application/settings.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
std::string program, baseline, project;
fs::path home;

pid_t spawn(const std::vector<std::string>& args, const fs::path& output)
{
    std::vector<char*> argv;
    for (const auto& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

bool file_has(const fs::path& path, const std::string& text)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {}).find(text) != std::string::npos;
}

// Seconds from the spawn until `ready` holds (polled each millisecond), then the process is ended.
template <class Ready>
double time_to(const std::vector<std::string>& args, Ready ready)
{
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = spawn(args, home / "out.txt");
    while (!ready()) {
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(60))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return seconds;
}

void BM_start_up(benchmark::State& state)
{
    const fs::path log = home / "QuorvelRT" / "tmp" / "quorvelrt.log";
    std::vector<std::string> ours{program};
    if (state.range(0) && !project.empty())
        ours.push_back(project);
    double total_ours = 0, total_baseline = 0;
    for (auto _ : state) {
        fs::remove(log);
        total_ours += time_to(ours, [&] { return file_has(log, "Resuming renderers...done"); });
        total_baseline += time_to({baseline}, [&] { return file_has(home / "out.txt", "idle"); });
    }
    state.counters["quorvelrt_s"] = total_ours / double(state.iterations());
    state.counters["baseline_s"] = total_baseline / double(state.iterations());
    state.counters["ratio"] = total_ours / total_baseline;
}
BENCHMARK(BM_start_up)->Arg(0)->Arg(1)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (argc < 3) {
        fprintf(stderr, "usage: startup_benchmark quorvelrt startup_baseline [project.qvt]\n");
        return 2;
    }
    program = fs::absolute(argv[1]).string();
    baseline = fs::absolute(argv[2]).string();
    if (argc > 3)
        project = fs::absolute(argv[3]).string();
    char pattern[] = "/tmp/quorvelrt-startup-XXXXXX";
    home = mkdtemp(pattern);
    setenv("HOME", home.c_str(), 1);
    setenv("TMPDIR", home.c_str(), 1);
    // the first start's notice would wait for an answer: it was shown already
    fs::create_directories(home / "QuorvelRT" / "Settings");
    iface::any_map settings;
    dorevezuvi::put_settings_defaults(settings);
    dorevezuvi::migrate_settings(settings, "normal");
    settings["notify_shown"] = true;
    dorevezuvi::write_settings_file(home / "QuorvelRT" / "Settings" / "settings.bin", settings);
    benchmark::RunSpecifiedBenchmarks();
    fs::remove_all(home);
    return 0;
}
