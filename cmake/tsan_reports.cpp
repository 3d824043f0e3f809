// Linked into every test program that runs under ThreadSanitizer: a report fails the case during which it was
// made. Without this the sanitizer only changes the program's exit status at its end, while the case has
// printed that it passed, and a program that runs several cases cannot say which one raced.
#include <gtest/gtest.h>

namespace {

// Reports so far. The sanitizer calls the hook below on the reporting thread, under its own report lock, from
// inside its runtime: nothing here may be instrumented, so the count is read and written with plain atomics in
// functions the sanitizer leaves alone.
int reports = 0;

__attribute__((no_sanitize_thread)) int reports_so_far() { return __atomic_load_n(&reports, __ATOMIC_RELAXED); }

class report_check_t : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { before_ = reports_so_far(); }
    // Listeners hear of a case's end in the reverse order of their list: appended last, this one fails the
    // case before the result printer reports it.
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        const int made = reports_so_far() - before_;
        if (made > 0)
            ADD_FAILURE() << "ThreadSanitizer reported " << made << (made == 1 ? " race" : " races")
                          << " during this case (printed above it)";
    }
    int before_ = 0;
};

[[maybe_unused]] const bool installed = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new report_check_t);
    return true;
}();

} // namespace

// The sanitizer's hook for every report it prints (its own definition is weak and does nothing).
extern "C" __attribute__((no_sanitize_thread)) void __tsan_on_report(const void*)
{
    __atomic_fetch_add(&reports, 1, __ATOMIC_RELAXED);
}
