// Linked into the application's test programs: a fault of a caller that the command manager mends for the
// user (a command that a panel records while an undo or a redo runs), which the program only logs, fails
// the running test.
#include <gtest/gtest.h>

#include "app/commands/commands.h"

namespace {

void fail_running_test(const std::string& text) { ADD_FAILURE() << text; }

[[maybe_unused]] const dorevezuvi::mended_fault_hook_t replaced = dorevezuvi::set_mended_fault_hook(fail_running_test);

} // namespace
