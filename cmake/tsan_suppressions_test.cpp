// The thread checker's suppressions (scripts/tsan_suppressions.txt) hide what the libraries that are not
// instrumented do among themselves, and nothing that our code does with their locks. Run in a ThreadSanitizer
// tree under Xvfb with the file in force; a report during a case fails it (tsan_reports.cpp).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>

#include <gtk/gtk.h>
#include <wx/msgdlg.h>

#include "app/application/gui_testing.h"

namespace {

// The toolkit registers the types of a box's text, pango-cairo's among them, when the first window that
// shows text comes: here the process's first window is a message box, as at a start that offers a crash
// report.
TEST(TsanSuppressions, AMessageBoxAsTheFirstWindowReportsNothing)
{
    dorevezuvi::testing::first_modal_t answer(
        [](wxDialog& box) { gtk_dialog_response(GTK_DIALOG(box.GetHandle()), GTK_RESPONSE_OK); });
    EXPECT_EQ(wxMessageBox("The first window of the process", "Crash!", wxOK | wxCANCEL | wxCENTRE), wxOK);
    EXPECT_NE(answer.seen, nullptr) << "the box was answered by no one";
}

// A program that takes a mutex of ours and the display's lock in both orders, on two threads one after the
// other: the inversion is reported, and the program ends with the sanitizer's status.
TEST(TsanSuppressions, OurMutexInvertedWithTheDisplayLockIsReported)
{
    const std::string command = "TSAN_OPTIONS='suppressions=" QUORVEL_TSAN_SUPPRESSIONS
                                " second_deadlock_stack=1' " QUORVEL_DISPLAY_LOCK_INVERSION " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, n);
    const int status = pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status)) << output;
    EXPECT_EQ(WEXITSTATUS(status), 66) << "the inversion was not reported:\n" << output;
    EXPECT_NE(output.find("WARNING: ThreadSanitizer: lock-order-inversion"), std::string::npos) << output;
    EXPECT_NE(output.find("takes_ours"), std::string::npos) << output;
    EXPECT_NE(output.find("ours_then_the_display"), std::string::npos) << output;
}

} // namespace
