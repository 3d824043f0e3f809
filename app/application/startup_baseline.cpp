// The start-up benchmark's peer: a minimal toolkit program with the same OpenGL test and one frame, which
// prints "idle" at its first idle event and ends.
#include <cstdio>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/glcanvas.h>

#include "app/application/gl_test.h"

extern "C" int XInitThreads(void);

class baseline_app_t final : public wxApp {
public:
    bool OnInit() override
    {
        dorevezuvi::gl_info_t info;
        const int attributes[] = {WX_GL_RGBA, WX_GL_DOUBLEBUFFER, 0};
        if (!dorevezuvi::run_gl_test(attributes, dorevezuvi::gl_tester_t(info)))
            return false;
        frame_ = new wxFrame(nullptr, wxID_ANY, "baseline");
        frame_->Show();
        Bind(wxEVT_IDLE, [this](wxIdleEvent&) {
            if (done_)
                return;
            done_ = true;
            std::puts("idle");
            std::fflush(stdout);
            frame_->Destroy();
        });
        return true;
    }

private:
    wxFrame* frame_ = nullptr;
    bool done_ = false;
};

wxIMPLEMENT_APP_NO_MAIN(baseline_app_t);

int main(int argc, char** argv)
{
    XInitThreads();
    setenv("GDK_BACKEND", "x11", 0);
    return wxEntry(argc, argv);
}
