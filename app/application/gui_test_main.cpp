// Main of the GUI test programs: the toolkit is started once on the X display, then the tests run.
#include <cstdlib>
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

extern "C" int XInitThreads(void);

namespace {

// A toolkit assertion fails the running test instead of opening a dialog that nobody answers.
void fail_on_assert(const wxString& file, int line, const wxString& function, const wxString& condition,
                    const wxString& message)
{
    ADD_FAILURE_AT(file.utf8_str().data(), line)
        << "toolkit assertion in " << function << ": " << condition << " " << message;
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    XInitThreads();
    setenv("GDK_BACKEND", "x11", 0);
    wxApp::SetInstance(new wxApp);
    wxSetAssertHandler(fail_on_assert);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
        fprintf(stderr, "the toolkit did not start (no display?)\n");
        return 1;
    }
    delete wxLog::SetActiveTarget(new wxLogStderr); // toolkit errors are written, never shown in a box
    wxInitAllImageHandlers(); // as the application's start-up does
    const int result = RUN_ALL_TESTS();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return result;
}
