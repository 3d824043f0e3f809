// The check of the core's lock order: what each thread holds, with the stack where it took it.
#include "core/framework/lock_order.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>

#include <atomic>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <sstream>

namespace quorvel::lock_order {

namespace {

constexpr int max_frames = 24;
// deeper nesting is not checked further (the core nests far less)
constexpr int max_held = 32;

struct entry_t {
    rank_t rank;
    const void* lock;
    int frames;
    void* frame[max_frames];
};

// Plain data: a thread-local of the core's with no destructor to run when a thread or the library goes.
thread_local entry_t held[max_held];
thread_local int held_count = 0;
// levels past max_held, told but not recorded
thread_local int overflow = 0;

std::atomic<report_t> installed{nullptr};

void report_to_stderr(const std::string& report)
{
    std::fprintf(stderr, "quorvel: %s\n", report.c_str());
    std::fflush(stderr);
    std::abort();
}

report_t current_report()
{
    static const report_t from_environment = std::getenv("QUORVEL_LOCK_ORDER_CHECK") ? &report_to_stderr : nullptr;
    const report_t report = installed.load();
    return report ? report : from_environment;
}

const char* name_of(rank_t rank)
{
    switch (rank) {
    case build_turn: return "a background build's turn";
    case edit_gate: return "the edit gate";
    case engines: return "the engines' lock";
    case pass: return "a pass";
    case renderer: return "a renderer's lock";
    case callbacks: return "a renderer's progress callbacks' lock";
    case hierarchy: return "a scene's hierarchy lock";
    case film: return "a film's lock";
    case background: return "the background lock";
    }
    return "a lock";
}

// Each frame as its library and offset, which `addr2line -Cfpe <library> <offset>` reads (a report comes in
// the middle of a test's run: no debugger's reading of a large program's lines is waited for), with the
// function's name where the library exports it. `own` frames at the top are this file's.
void print_frames(std::ostringstream& out, void* const* frame, int frames, int own)
{
    for (int i = own; i < frames; ++i) {
        out << "\n      #" << i - own << " ";
        Dl_info info{};
        if (!::dladdr(frame[i], &info) || !info.dli_fname) {
            out << frame[i];
            continue;
        }
        // a return address: the call is the byte before it
        const auto offset = reinterpret_cast<std::uintptr_t>(frame[i]) - reinterpret_cast<std::uintptr_t>(info.dli_fbase) - 1;
        out << info.dli_fname << " +0x" << std::hex << offset << std::dec;
        if (info.dli_sname) {
            int status = 0;
            char* demangled = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
            out << " " << (status == 0 && demangled ? demangled : info.dli_sname);
            std::free(demangled);
        }
    }
}

void report(report_t to, const std::string& rule, const entry_t* held_entry)
{
    void* frame[max_frames];
    const int frames = ::backtrace(frame, max_frames);
    std::ostringstream out;
    out << "lock order: " << rule << " (frames as library +offset, which addr2line -Cfpe names)";
    if (held_entry) {
        out << "\n  where this thread took " << name_of(held_entry->rank) << ":";
        print_frames(out, held_entry->frame, held_entry->frames, 1);
    }
    out << "\n  where it is now:";
    print_frames(out, frame, frames, 2);
    to(out.str());
}

} // namespace

void check_with(report_t report) { installed.store(report); }

void taken(rank_t rank, const void* lock)
{
    const report_t to = current_report();
    if (!to)
        return;
    for (int i = 0; i < held_count; ++i) {
        const entry_t& entry = held[i];
        if (entry.lock == lock)
            break; // a level more of a lock it holds
        // a film's region may read another renderer's film inside its own fill
        const bool later = entry.rank > rank || (entry.rank == rank && rank != film);
        if (later) {
            report(to,
                   std::string("a thread takes ") + name_of(rank) + " while it holds " + name_of(entry.rank) +
                       (entry.rank == rank ? " of another" : ", which comes after it"),
                   &entry);
            break;
        }
    }
    if (held_count == max_held) {
        ++overflow;
        return;
    }
    entry_t& entry = held[held_count++];
    entry.rank = rank;
    entry.lock = lock;
    entry.frames = ::backtrace(entry.frame, max_frames);
}

void released(rank_t rank, const void* lock)
{
    if (overflow > 0) {
        --overflow;
        return;
    }
    // the latest level of that lock; one taken on another thread (a bracket handed over) is not found
    for (int i = held_count - 1; i >= 0; --i)
        if (held[i].lock == lock && held[i].rank == rank) {
            for (int j = i; j + 1 < held_count; ++j)
                held[j] = held[j + 1];
            --held_count;
            return;
        }
}

void forget_held()
{
    held_count = 0;
    overflow = 0;
}

void waiting_for_pass(const void* waited_lock)
{
    const report_t to = current_report();
    if (!to)
        return;
    for (int i = 0; i < held_count; ++i) {
        const entry_t& entry = held[i];
        if (entry.rank >= pass && entry.lock != waited_lock) {
            report(to,
                   std::string("a thread waits for a renderer's pass or set-up while it holds ") + name_of(entry.rank) +
                       ", which that pass may need",
                   &entry);
            return;
        }
    }
}

void joining()
{
    const report_t to = current_report();
    if (!to)
        return;
    for (int i = 0; i < held_count; ++i) {
        const entry_t& entry = held[i];
        if (entry.rank >= pass) {
            report(to,
                   std::string("a thread joins another while it holds ") + name_of(entry.rank) +
                       ", which the other may need to end",
                   &entry);
            return;
        }
    }
}

} // namespace quorvel::lock_order
