// The check of the core's lock order: what each thread holds, with the stack where it took it.
#include "core/framework/lock_order.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <sstream>
#include <vector>

namespace quorvel::lock_order {

namespace {

constexpr int max_frames = 24;
// deeper nesting is not checked further (the core nests far less)
constexpr int max_held = 32;

struct entry_t {
    rank_t rank;
    const void* lock;
    // the hand-overs made before it was taken (see handed_over)
    std::uint64_t handovers_before;
    int frames;
    void* frame[max_frames];
};

// Plain data: a thread-local of the core's with no destructor to run when a thread or the library goes.
thread_local entry_t held[max_held];
thread_local int held_count = 0;
// levels past max_held, told but not recorded
thread_local int overflow = 0;

// Levels of a lock that another thread took over, to be dropped from the record of the thread that took them
// when it next calls the check: those it recorded before the hand-over.
struct handover_t {
    std::thread::id from;
    rank_t rank;
    const void* lock;
    std::uint64_t serial;
};
// Only ever grows while hand-overs come faster than their threads call the check; never freed (the library's
// statics may go before a thread's last call).
std::mutex& handover_lock()
{
    static std::mutex* const lock = new std::mutex;
    return *lock;
}
std::vector<handover_t>& handovers()
{
    static std::vector<handover_t>* const list = new std::vector<handover_t>;
    return *list;
}
std::atomic<std::uint64_t> handover_serial{0};
// the hand-overs this thread has looked through
thread_local std::uint64_t handovers_seen = 0;

void drop_handed_over()
{
    const std::uint64_t serial = handover_serial.load();
    if (serial == handovers_seen)
        return;
    handovers_seen = serial;
    const std::thread::id self = std::this_thread::get_id();
    const std::lock_guard<std::mutex> hold(handover_lock());
    std::vector<handover_t>& list = handovers();
    for (auto it = list.begin(); it != list.end();) {
        if (it->from != self) {
            ++it;
            continue;
        }
        int kept = 0;
        for (int i = 0; i < held_count; ++i)
            if (!(held[i].lock == it->lock && held[i].rank == it->rank && held[i].handovers_before < it->serial))
                held[kept++] = held[i];
        held_count = kept;
        it = list.erase(it);
    }
}

// Records `lock` of `rank` as this thread's latest held level (a level past max_held is only counted).
void record_held(rank_t rank, const void* lock)
{
    if (held_count == max_held) {
        ++overflow;
        return;
    }
    entry_t& entry = held[held_count++];
    entry.rank = rank;
    entry.lock = lock;
    entry.handovers_before = handover_serial.load();
    entry.frames = ::backtrace(entry.frame, max_frames);
}

std::atomic<report_t> installed{nullptr};
// set once the process's end has begun: frames are named from the process's mappings, not by the loader
std::atomic<bool> ending{false};

void report_to_stderr(const std::string& report)
{
    std::fprintf(stderr, "quorvel: %s\n", report.c_str());
    std::fflush(stderr);
    std::abort();
}

// The first backtrace loads the unwinder through the dynamic loader: done once the check is on, never first in
// a report that may come while the loader's lock is held.
void load_unwinder()
{
    void* frame[1];
    ::backtrace(frame, 1);
}

report_t current_report()
{
    static const report_t from_environment = [] {
        if (!std::getenv("QUORVEL_LOCK_ORDER_CHECK"))
            return report_t{nullptr};
        load_unwinder();
        return &report_to_stderr;
    }();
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
    case thumbnail_delivery: return "a thumbnail's delivery";
    case output_delivery: return "an output's delivery";
    case callbacks: return "a renderer's progress callbacks' lock";
    case previews: return "the preview manager's data lock";
    case renderer: return "a renderer's lock";
    case hierarchy: return "a scene's hierarchy lock";
    case film: return "a film's lock";
    case preview_state: return "the preview manager's state lock";
    case background: return "the background lock";
    case thread_join: return "a core thread's join lock";
    case scene_build: return "a scene's background build's state";
    case output_callbacks: return "an output's update-callback table";
    case preview_pointer: return "the engine core's pointer to the preview manager";
    case end_member: return "the end's record of what it stops and joins";
    case log: return "the core log's lock";
    }
    return "a lock";
}

// The process's mappings as /proc/self/maps lists them, read without the loader.
std::string read_mappings()
{
    std::string text;
    const int file = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return text;
    char buffer[4096];
    for (ssize_t got; (got = ::read(file, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(got));
    ::close(file);
    return text;
}

// The library that maps `address` and where it was loaded, from the mappings: the start of the library's
// first mapping, the one at its file's offset 0. False when no file maps it.
bool place_in_mappings(const std::string& mappings, std::uintptr_t address, std::string& library, std::uintptr_t& base)
{
    std::istringstream lines(mappings);
    std::string line;
    std::string first_path;
    std::uintptr_t first_start = 0;
    while (std::getline(lines, line)) {
        unsigned long start = 0, end = 0, offset = 0;
        int path_at = 0;
        if (std::sscanf(line.c_str(), "%lx-%lx %*s %lx %*s %*s %n", &start, &end, &offset, &path_at) < 3 || path_at == 0)
            continue;
        const std::string path = line.substr(static_cast<std::size_t>(path_at));
        if (path.empty() || path[0] != '/')
            continue;
        if (offset == 0) {
            first_path = path;
            first_start = start;
        }
        if (address >= start && address < end && path == first_path) {
            library = path;
            base = first_start;
            return true;
        }
    }
    return false;
}

// Each frame as its library and offset, which `addr2line -Cfpe <library> <offset>` reads (a report comes in
// the middle of a test's run: no debugger's reading of a large program's lines is waited for), with the
// function's name where the library exports it; once the end has begun, without the name, since the loader
// that knows it may be locked for good by an unload that waits for this thread. `own` frames at the top are
// this file's.
void print_frames(std::ostringstream& out, void* const* frame, int frames, int own)
{
    const bool through_loader = !ending.load();
    const std::string mappings = through_loader ? std::string() : read_mappings();
    for (int i = own; i < frames; ++i) {
        out << "\n      #" << i - own << " ";
        const auto address = reinterpret_cast<std::uintptr_t>(frame[i]);
        std::string library;
        std::uintptr_t base = 0;
        Dl_info info{};
        if (through_loader && ::dladdr(frame[i], &info) && info.dli_fname) {
            library = info.dli_fname;
            base = reinterpret_cast<std::uintptr_t>(info.dli_fbase);
        } else if (through_loader || !place_in_mappings(mappings, address, library, base)) {
            out << frame[i];
            continue;
        }
        // a return address: the call is the byte before it
        out << library << " +0x" << std::hex << address - base - 1 << std::dec;
        if (through_loader && info.dli_sname) {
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

void check_with(report_t report)
{
    if (report)
        load_unwinder();
    installed.store(report);
}

void end_begins() { ending.store(true); }

void taken(rank_t rank, const void* lock, levels_t levels)
{
    const report_t to = current_report();
    if (!to)
        return;
    drop_handed_over();
    for (int i = 0; i < held_count; ++i) {
        const entry_t& entry = held[i];
        if (entry.lock == lock) {
            // a level more of a lock it holds, which a lock of one level never gives
            if (levels == levels_t::one)
                report(to,
                       std::string("a thread takes ") + name_of(rank) +
                           " again while it holds it, which has one level: it waits for itself for good",
                       &entry);
            break;
        }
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
    record_held(rank, lock);
}

void polled(rank_t rank, const void* lock)
{
    if (!current_report())
        return;
    drop_handed_over();
    record_held(rank, lock);
}

void handed_over(rank_t rank, const void* lock, std::thread::id from, std::int64_t levels)
{
    if (!current_report() || from == std::this_thread::get_id() || levels <= 0)
        return;
    drop_handed_over();
    {
        const std::lock_guard<std::mutex> hold(handover_lock());
        handovers().push_back(handover_t{from, rank, lock, handover_serial.load() + 1});
        handover_serial.fetch_add(1);
    }
    // the levels are this thread's now, as if taken here after the hand-over
    for (std::int64_t i = 0; i < levels; ++i)
        record_held(rank, lock);
}

void released(rank_t rank, const void* lock)
{
    // off, the thread's record is not read at all (every lock's release comes here)
    if (!current_report())
        return;
    drop_handed_over();
    // the latest level of that lock; one taken on another thread (a bracket handed over) is not found, and one
    // past max_held was not recorded (levels of one lock are alike: any recorded level of it goes first)
    for (int i = held_count - 1; i >= 0; --i)
        if (held[i].lock == lock && held[i].rank == rank) {
            for (int j = i; j + 1 < held_count; ++j)
                held[j] = held[j + 1];
            --held_count;
            return;
        }
    if (overflow > 0)
        --overflow;
}

void forget_held()
{
    held_count = 0;
    overflow = 0;
}

// Reports the first lock this thread holds from `lowest` on but `waited_lock` (what a wait for another thread
// may not hold), in the words `says` gives for its rank.
template <class Says>
static void report_held_from(rank_t lowest, const void* waited_lock, const Says& says)
{
    const report_t to = current_report();
    if (!to)
        return;
    drop_handed_over();
    for (int i = 0; i < held_count; ++i) {
        const entry_t& entry = held[i];
        if (entry.rank >= lowest && entry.lock != waited_lock) {
            report(to, says(name_of(entry.rank)), &entry);
            return;
        }
    }
}

void waiting_for_pass(const void* waited_lock)
{
    report_held_from(pass, waited_lock, [](const std::string& held) {
        return "a thread waits for a renderer's pass or set-up while it holds " + held + ", which that pass may need";
    });
}

void waiting_for_delivery(rank_t delivery, const void* waited_lock)
{
    // the end ends a thumbnail's delivery whose thread ends the process, which then takes the engines' lock
    report_held_from(delivery == thumbnail_delivery ? pass : engines, waited_lock, [delivery](const std::string& held) {
        return std::string("a thread waits for another thread's ") +
               (delivery == thumbnail_delivery ? "thumbnail delivery" : "delivery of an output's updates") +
               " while it holds " + held + ", which that delivery or an end from it may need";
    });
}

// What a join may hold: nothing from the engines' lock on (what the joined thread does at its end may take
// it), but `waited_lock`.
static void wait_like_a_join(const char* waits, const void* waited_lock)
{
    report_held_from(engines, waited_lock, [waits](const std::string& held) {
        return std::string("a thread ") + waits + " while it holds " + held + ", which the other may need to end";
    });
}

void waiting_for_end(const void* waited_lock)
{
    wait_like_a_join("waits while the end stops and joins what it removes", waited_lock);
}

void waiting_for_node_removals(const void* waited_lock)
{
    wait_like_a_join("waits for other threads' removals of nodes", waited_lock);
}

void joining(const void* waited_lock)
{
    const report_t to = current_report();
    if (!to)
        return;
    drop_handed_over();
    for (int i = 0; i < held_count; ++i) {
        const entry_t& entry = held[i];
        if (entry.rank >= engines && entry.lock != waited_lock) {
            report(to,
                   std::string("a thread joins another while it holds ") + name_of(entry.rank) +
                       ", which the other may need to end",
                   &entry);
            return;
        }
    }
}

} // namespace quorvel::lock_order
