// In a ThreadSanitizer build of the core's tests, the task scheduler runs every task on the thread that waits
// for it. Its library is not instrumented: the sanitizer cannot see a task handed to one of its workers, and
// would report every read, in a task, of what its spawner wrote. With no workers the races that remain in
// sight are those between the threads the tests and the core start themselves (render threads, the preview
// manager's, callbacks), which the sanitizer sees in full; races between tasks of one group it cannot see
// either way. Elsewhere this file holds nothing.
#if defined(__SANITIZE_THREAD__)

#include <tbb/global_control.h>

namespace {

// made while the program loads, before any task, and kept to its end
const tbb::global_control serial_tasks(tbb::global_control::max_allowed_parallelism, 1);

} // namespace

#endif
