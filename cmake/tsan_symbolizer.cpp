// Linked into every program of a ThreadSanitizer tree (beside tsan_serial_tasks.cpp), compiled without the
// sanitizer: the reports' symbolizer. The compiler's runtime reads each library's debug information once,
// at its first report or suppressed report, and a library opened after that (the core, which its hosts load
// with dlopen; the GL driver) prints as `<null>` from then on. The runtime asks these hooks first: they hand
// each frame's module and offset to one llvm-symbolizer process, which opens every module when it is first
// named, and give back its answer in the runtime's own format. The runtime then asks nothing else: without
// llvm-symbolizer (Debian's llvm, which scripts/install-deps.sh installs) every frame prints as `<null>` with
// its module and offset.
//
// They run inside the runtime's report, under its symbolizer's lock, on whichever thread reports: only raw
// system calls and static buffers, nothing that the runtime intercepts or that could report in turn.
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>

namespace {

constexpr const char* symbolizer_path = "/usr/bin/llvm-symbolizer";

int to_symbolizer = -1;
int from_symbolizer = -1;
// the process that started it: a child forked without exec (a death test) starts its own
long owner = 0;
bool failed = false;

long raw(long number, long a = 0, long b = 0, long c = 0, long d = 0, long e = 0)
{
    return ::syscall(number, a, b, c, d, e);
}

// Starts the symbolizer on two pipes; false when it cannot run, and then never tried again.
bool start()
{
    const long self = raw(SYS_getpid);
    if (to_symbolizer >= 0 && owner != self) {
        raw(SYS_close, to_symbolizer);
        raw(SYS_close, from_symbolizer);
        to_symbolizer = from_symbolizer = -1;
        failed = false;
    }
    if (to_symbolizer >= 0)
        return true;
    if (failed || raw(SYS_access, reinterpret_cast<long>(symbolizer_path), X_OK) != 0) {
        failed = true;
        return false;
    }
    int request[2], answer[2];
    if (raw(SYS_pipe2, reinterpret_cast<long>(request), O_CLOEXEC) != 0) {
        failed = true;
        return false;
    }
    if (raw(SYS_pipe2, reinterpret_cast<long>(answer), O_CLOEXEC) != 0) {
        raw(SYS_close, request[0]);
        raw(SYS_close, request[1]);
        failed = true;
        return false;
    }
    const long child = raw(SYS_clone, SIGCHLD, 0, 0, 0, 0);
    if (child == 0) {
        // the child of a process with many threads: system calls alone until exec
        raw(SYS_dup2, request[0], 0);
        raw(SYS_dup2, answer[1], 1);
        const long quiet = raw(SYS_open, reinterpret_cast<long>("/dev/null"), O_WRONLY);
        if (quiet >= 0)
            raw(SYS_dup2, quiet, 2);
        const char* argv[] = {symbolizer_path, "--inlines", "--demangle", nullptr};
        const char* envp[] = {nullptr};
        raw(SYS_execve, reinterpret_cast<long>(symbolizer_path), reinterpret_cast<long>(argv),
            reinterpret_cast<long>(envp));
        raw(SYS_exit_group, 127);
    }
    raw(SYS_close, request[0]);
    raw(SYS_close, answer[1]);
    if (child < 0) {
        raw(SYS_close, request[1]);
        raw(SYS_close, answer[0]);
        failed = true;
        return false;
    }
    to_symbolizer = request[1];
    from_symbolizer = answer[0];
    owner = self;
    return true;
}

void stop()
{
    raw(SYS_close, to_symbolizer);
    raw(SYS_close, from_symbolizer);
    to_symbolizer = from_symbolizer = -1;
    failed = true;
}

// One question, `kind` ("CODE" or "DATA") of `module` at `offset`; the answer, its lines up to the empty one
// that ends it, in `buffer`.
bool ask(const char* kind, const char* module, unsigned long long offset, char* buffer, int length)
{
    if (!module || length < 2 || !start())
        return false;
    static char question[4096 + 64];
    std::size_t n = 0;
    const auto put = [&](const char* text) {
        for (; *text && n + 1 < sizeof(question); ++text)
            question[n++] = *text;
    };
    put(kind);
    put(" \"");
    put(module);
    put("\" 0x");
    char digits[17];
    int count = 0;
    do {
        digits[count++] = "0123456789abcdef"[offset & 15];
        offset >>= 4;
    } while (offset != 0);
    while (count > 0 && n + 1 < sizeof(question))
        question[n++] = digits[--count];
    question[n++] = '\n';
    for (std::size_t sent = 0; sent < n;) {
        const long wrote = raw(SYS_write, to_symbolizer, reinterpret_cast<long>(question + sent), long(n - sent));
        if (wrote <= 0) {
            stop();
            return false;
        }
        sent += std::size_t(wrote);
    }
    // the answer ends with an empty line; what does not fit is read and dropped
    int kept = 0;
    char last = '\n', before_last = 0;
    for (;;) {
        char piece[512];
        const long got = raw(SYS_read, from_symbolizer, reinterpret_cast<long>(piece), sizeof(piece));
        if (got <= 0) {
            stop();
            return false;
        }
        bool ended = false;
        for (long i = 0; i < got && !ended; ++i) {
            if (kept + 1 < length)
                buffer[kept++] = piece[i];
            before_last = last;
            last = piece[i];
            ended = last == '\n' && before_last == '\n';
        }
        if (ended)
            break;
    }
    buffer[kept] = 0;
    return true;
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) bool __sanitizer_symbolize_code(const char* module,
                                                                       unsigned long long offset, char* buffer,
                                                                       int length)
{
    return ask("CODE", module, offset, buffer, length);
}

__attribute__((visibility("default"))) bool __sanitizer_symbolize_data(const char* module,
                                                                       unsigned long long offset, char* buffer,
                                                                       int length)
{
    return ask("DATA", module, offset, buffer, length);
}

} // extern "C"
