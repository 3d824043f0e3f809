// The crash hook: on a fatal signal, a backtrace and the memory map go to a dump file in a folder of this
// user's alone (async-signal-safe calls only), then the signal takes its course. The next start offers to
// save it.
#pragma once

#include <string>

namespace dorevezuvi {

// "debuginfo.mdmp" in the folder QuorvelRT of the user's cache ($XDG_CACHE_HOME, else ~/.cache), made with
// mode 0700; empty when that folder is not this user's (a link, another's), and then no report is written.
std::string crash_dump_path();
// Installs the handler for SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT on an alternate stack. The report
// is written only into a plain file of this user's or a new one: never through a link, never into another's.
void install_crash_hook(const std::string& dump_path);
// The run's log (the program's quorvelrt.log, which the next start writes anew): a crash copies it beside
// its report, to crashed_run_log(), by the report's rules. Empty: no copy.
void keep_log_on_crash(const std::string& log_path);
// Where a crash keeps the crashed run's log: "debuginfo.log" beside the report; empty without a report.
std::string crashed_run_log(const std::string& dump_path);
// When this user's program left a report there: "Crash!" asks to save it, a file dialog picks the place,
// the crashed run's log kept beside the report is saved beside it (its name ending in ".log"), and both
// are removed either way. Anything else at either path (a link, another user's file, a file that is no
// report) is neither offered nor removed. Returns true when the report was saved.
bool offer_crash_dump(const std::string& dump_path);

} // namespace dorevezuvi
