// Signal-time dump writer.
#include "app/application/crash_hook.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <execinfo.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/application/message_box.h"

namespace dorevezuvi {
namespace {

constexpr int hooked_signals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr char report_header[] = "Quorvel RT crash\n";
char dump_file[4096];
char log_file[4096];      // the run's log
char kept_log_file[4096]; // its copy beside the report
struct sigaction previous_actions[sizeof hooked_signals / sizeof hooked_signals[0]];

void write_text(int fd, const char* text)
{
    const std::size_t length = std::strlen(text);
    std::size_t done = 0;
    while (done < length) {
        const ssize_t n = write(fd, text + done, length - done);
        if (n <= 0)
            return;
        done += std::size_t(n);
    }
}

void write_number(int fd, long value)
{
    char digits[24];
    int at = sizeof digits;
    digits[--at] = '\0';
    const bool negative = value < 0;
    unsigned long magnitude = negative ? 0ul - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    do {
        digits[--at] = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude && at > 1);
    if (negative)
        digits[--at] = '-';
    write_text(fd, digits + at);
}

// A report file of this user's that may be written or read: a plain file with one name, never a link
// (the open does not follow one), a device or a file of another user.
bool is_own_report(int fd)
{
    struct stat status {};
    return fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == geteuid() && status.st_nlink == 1;
}

// (async-signal-safe calls only: open, fstat, ftruncate, write, close)
int open_report_for_writing(const char* path)
{
    const int fd = open(path, O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    if (!is_own_report(fd) || ftruncate(fd, 0) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Copies what the run's log holds to its place beside the report (async-signal-safe calls only).
void keep_log()
{
    if (!log_file[0] || !kept_log_file[0])
        return;
    const int from = open(log_file, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (from < 0)
        return;
    const int to = open_report_for_writing(kept_log_file);
    if (to >= 0) {
        char buffer[4096];
        for (ssize_t n; (n = read(from, buffer, sizeof buffer)) > 0;)
            if (write(to, buffer, std::size_t(n)) != n)
                break;
        close(to);
    }
    close(from);
}

void on_fatal_signal(int signal, siginfo_t* info, void*)
{
    const int fd = dump_file[0] ? open_report_for_writing(dump_file) : -1;
    if (fd >= 0) {
        write_text(fd, report_header);
        write_text(fd, "signal ");
        write_number(fd, signal);
        write_text(fd, "\naddress ");
        write_number(fd, info ? long(reinterpret_cast<std::uintptr_t>(info->si_addr)) : 0);
        write_text(fd, "\nBacktrace:\n");
        void* frames[64];
        const int count = backtrace(frames, 64);
        backtrace_symbols_fd(frames, count, fd);
        write_text(fd, "Memory map:\n");
        const int maps = open("/proc/self/maps", O_RDONLY);
        if (maps >= 0) {
            char buffer[4096];
            for (ssize_t n; (n = read(maps, buffer, sizeof buffer)) > 0;)
                if (write(fd, buffer, std::size_t(n)) != n)
                    break;
            close(maps);
        }
        close(fd);
        keep_log();
    }
    // Hand the signal on: the previous action, which is the default one unless another hook was there.
    for (std::size_t i = 0; i < sizeof hooked_signals / sizeof hooked_signals[0]; ++i)
        if (hooked_signals[i] == signal)
            sigaction(signal, &previous_actions[i], nullptr);
    raise(signal);
}

} // namespace

std::string crash_dump_path()
{
    namespace fs = std::filesystem;
    fs::path cache;
    if (const char* folder = std::getenv("XDG_CACHE_HOME"); folder && *folder == '/')
        cache = folder;
    else if (const char* home = std::getenv("HOME"); home && *home == '/')
        cache = fs::path(home) / ".cache";
    else if (const passwd* user = getpwuid(geteuid()); user && user->pw_dir && *user->pw_dir == '/')
        cache = fs::path(user->pw_dir) / ".cache";
    else
        return {};
    std::error_code error;
    fs::create_directories(cache, error);
    // The folder of the reports is this user's alone: made so, or taken only when it is a folder (not a link)
    // of this user, which nobody else may then write to.
    const fs::path folder = cache / "QuorvelRT";
    mkdir(folder.c_str(), 0700);
    struct stat status {};
    if (lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != geteuid())
        return {};
    if ((status.st_mode & 077) != 0 && chmod(folder.c_str(), 0700) != 0)
        return {};
    return (folder / "debuginfo.mdmp").string();
}

std::string crashed_run_log(const std::string& dump_path)
{
    return dump_path.empty() ? std::string() : std::filesystem::path(dump_path).replace_extension(".log").string();
}

void keep_log_on_crash(const std::string& log_path)
{
    log_file[0] = '\0';
    if (log_path.size() < sizeof log_file)
        std::memcpy(log_file, log_path.c_str(), log_path.size() + 1);
}

void install_crash_hook(const std::string& dump_path)
{
    std::strncpy(dump_file, dump_path.c_str(), sizeof dump_file - 1);
    std::strncpy(kept_log_file, crashed_run_log(dump_path).c_str(), sizeof kept_log_file - 1);
    void* warm_up[1];
    backtrace(warm_up, 1); // loads the unwinder now, not inside the handler

    static char* alternate_stack = nullptr;
    if (!alternate_stack) {
        const std::size_t size = 1 << 16;
        alternate_stack = static_cast<char*>(std::malloc(size));
        stack_t stack{};
        stack.ss_sp = alternate_stack;
        stack.ss_size = size;
        sigaltstack(&stack, nullptr);
    }
    struct sigaction action {};
    action.sa_sigaction = on_fatal_signal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < sizeof hooked_signals / sizeof hooked_signals[0]; ++i)
        sigaction(hooked_signals[i], &action, &previous_actions[i]);
}

namespace {

// What a plain file of this user's holds (see is_own_report); nothing for anything else at the path.
std::optional<std::string> own_file_bytes(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::optional<std::string> bytes;
    if (is_own_report(fd)) {
        bytes.emplace();
        char buffer[4096];
        for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
            bytes->append(buffer, std::size_t(n));
    }
    close(fd);
    return bytes;
}

bool write_file(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    return bool(out.write(bytes.data(), std::streamsize(bytes.size())).flush());
}

} // namespace

bool offer_crash_dump(const std::string& dump_path)
{
    if (dump_path.empty())
        return false;
    // Only a report that this user's program wrote is offered, and then removed, with the log kept beside
    // it when that is this user's file too; anything else there is left as it is.
    const std::optional<std::string> report = own_file_bytes(dump_path);
    if (!report || report->compare(0, sizeof report_header - 1, report_header) != 0)
        return false;
    const std::string kept_log = crashed_run_log(dump_path);
    const std::optional<std::string> log = own_file_bytes(kept_log);
    bool saved = false;
    if (show_message("Quorvel RT Crashed. Please save the debug file and send it to us so we can solve the issue.",
                     "Crash!", message_ok | message_cancel | message_centre) == message_ok) {
        const std::string target = choose_file("Save debug info...", "MiniDump Files (*.mdmp)|*.mdmp;", true);
        if (!target.empty()) {
            saved = write_file(target, *report);
            if (log) {
                std::string beside = std::filesystem::path(target).replace_extension(".log").string();
                if (beside == target)
                    beside += ".log";
                write_file(beside, *log);
            }
        }
    }
    unlink(dump_path.c_str());
    if (log)
        unlink(kept_log.c_str());
    return saved;
}

} // namespace dorevezuvi
