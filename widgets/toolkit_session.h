// The toolkit started on the X display for a program that is no application of its own (the paint and
// interaction benchmarks): started at construction, ended at destruction when it started.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

extern "C" int XInitThreads(void);

namespace OstrandWidgets {

class toolkit_session_t {
public:
    // `quiet` keeps toolkit messages below warnings out of the output; `images` loads every image handler,
    // as the application's start-up does.
    toolkit_session_t(int& argc, char** argv, bool quiet = true, bool images = true)
    {
        XInitThreads();
        setenv("GDK_BACKEND", "x11", 0);
        wxApp::SetInstance(new wxApp);
        started_ = wxEntryStart(argc, argv) && wxTheApp->CallOnInit();
        if (!started_) {
            std::fprintf(stderr, "the toolkit did not start (no display?)\n");
            return;
        }
        if (quiet)
            wxLog::SetLogLevel(wxLOG_Warning);
        if (images)
            wxInitAllImageHandlers();
    }
    ~toolkit_session_t()
    {
        if (!started_)
            return;
        wxTheApp->OnExit();
        wxEntryCleanup();
    }
    toolkit_session_t(const toolkit_session_t&) = delete;
    toolkit_session_t& operator=(const toolkit_session_t&) = delete;

    explicit operator bool() const { return started_; }

private:
    bool started_ = false;
};

} // namespace OstrandWidgets
