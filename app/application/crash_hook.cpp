// Signal-time dump writer.
#include "app/application/crash_hook.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <execinfo.h>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

#include "app/application/message_box.h"

namespace dorevezuvi {
namespace {

constexpr int hooked_signals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
char dump_file[4096];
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

void on_fatal_signal(int signal, siginfo_t* info, void*)
{
    const int fd = open(dump_file, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) {
        write_text(fd, "Quorvel RT crash\nsignal ");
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
    const char* tmp = std::getenv("TMPDIR");
    return (std::filesystem::path(tmp && *tmp ? tmp : "/tmp") / "debuginfo.mdmp").string();
}

void install_crash_hook(const std::string& dump_path)
{
    std::strncpy(dump_file, dump_path.c_str(), sizeof dump_file - 1);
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

bool offer_crash_dump(const std::string& dump_path)
{
    namespace fs = std::filesystem;
    std::error_code error;
    if (!fs::exists(dump_path, error))
        return false;
    bool saved = false;
    if (show_message("Quorvel RT Crashed. Please save the debug file and send it to us so we can solve the issue.",
                     "Crash!", message_ok | message_cancel | message_centre) == message_ok) {
        const std::string target = choose_file("Save debug info...", "MiniDump Files (*.mdmp)|*.mdmp;", true);
        if (!target.empty()) {
            fs::copy_file(dump_path, target, fs::copy_options::overwrite_existing, error);
            saved = !error;
        }
    }
    fs::remove(dump_path, error);
    return saved;
}

} // namespace dorevezuvi
