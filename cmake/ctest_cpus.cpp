// Linked into every test program: a test that ctest gave processors of its own (CTEST_RESOURCE_GROUP_*, out
// of the list of processors ctest_resources.json that scripts/test.sh passes) runs on just those, before
// main and before any thread pool reads how many processors it may use. Tests run side by side then never
// ask for more processors than the machine has. Without such variables nothing changes.
#include <sched.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// "id:3,slots:1" -> 3; -1 for anything else
int processor_of(const char* group)
{
    if (!group || std::strncmp(group, "id:", 3) != 0)
        return -1;
    char* end = nullptr;
    const long id = std::strtol(group + 3, &end, 10);
    if (end == group + 3 || (*end != ',' && *end != '\0') || id < 0 || id >= CPU_SETSIZE)
        return -1;
    return static_cast<int>(id);
}

[[maybe_unused]] const bool pinned = [] {
    const char* count_text = std::getenv("CTEST_RESOURCE_GROUP_COUNT");
    if (!count_text)
        return false;
    const int count = std::atoi(count_text);
    cpu_set_t set;
    CPU_ZERO(&set);
    int taken = 0;
    for (int group = 0; group < count && group < CPU_SETSIZE; ++group) {
        const std::string name = "CTEST_RESOURCE_GROUP_" + std::to_string(group) + "_CPUS";
        const int processor = processor_of(std::getenv(name.c_str()));
        if (processor >= 0) {
            CPU_SET(processor, &set);
            ++taken;
        }
    }
    return taken > 0 && sched_setaffinity(0, sizeof set, &set) == 0;
}();

} // namespace
