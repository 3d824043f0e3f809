// The crash hook: on a fatal signal, a backtrace and the memory map go to a dump file in the temp folder
// (async-signal-safe calls only), then the signal takes its course. The next start offers to save it.
#pragma once

#include <string>

namespace dorevezuvi {

// "debuginfo.mdmp" in $TMPDIR, else /tmp.
std::string crash_dump_path();
// Installs the handler for SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT on an alternate stack.
void install_crash_hook(const std::string& dump_path);
// When a dump from an earlier run exists: "Crash!" asks to save it, a file dialog picks the place, and
// the dump leaves the temp folder either way. Returns true when it was saved.
bool offer_crash_dump(const std::string& dump_path);

} // namespace dorevezuvi
