// Linked into every test program of a ThreadSanitizer tree, those that load the core as a library included:
// the task scheduler runs every task on the thread that waits for it. Its library is not instrumented: the
// sanitizer cannot see a task handed to one of its workers, and would report every read, in a task, of what
// its spawner wrote. With no workers the races that remain in sight are those between the threads the tests,
// the core and the application start themselves (render threads, the preview manager's, the link's,
// callbacks), which the sanitizer sees in full; races between tasks of one group it cannot see either way.
// The scheduler is one library in the process, so the limit holds for a core loaded later as well.
#include <tbb/global_control.h>

namespace {

// made while the program loads, before any task, and kept to its end
const tbb::global_control serial_tasks(tbb::global_control::max_allowed_parallelism, 1);

} // namespace
