// OpenGL test: runner and checks.
#include "app/application/gl_test.h"

#include <GL/glew.h>
#include <wx/dcclient.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/glcanvas.h>
#include <wx/timer.h>

namespace dorevezuvi {

gl_tester_t::gl_tester_t(gl_info_t& info)
    : gl_tester_t(info, gl_driver_t{
                            [] { return glewInit() == GLEW_OK; },
                            [](unsigned name) { return reinterpret_cast<const char*>(glGetString(name)); },
                            [](const char* name) { return glewIsSupported(name) == GL_TRUE; },
                            [] {
                                GLint samples = 0;
                                glGetIntegerv(0x8D57, &samples);
                                return int(samples);
                            },
                        })
{
}

bool gl_tester_t::operator()() const
{
    if (!driver_.init()) {
        info_.error_text = "glewInit failed";
        return false;
    }
    auto read = [this](unsigned name) {
        const char* text = driver_.get_string(name);
        return std::string(text ? text : "Failed");
    };
    info_.version = read(GL_VERSION);
    info_.vendor = read(GL_VENDOR);
    info_.renderer = read(GL_RENDERER);
    info_.shading_language_version = read(GL_SHADING_LANGUAGE_VERSION);
    if (!driver_.supported("GL_VERSION_2_0")) {
        info_.error_text = "GL_VERSION_2_0 not supported";
        return false;
    }
    if (driver_.supported("GL_ARB_multisample") &&
        (driver_.supported("GL_EXT_framebuffer_object") || driver_.supported("GL_ARB_framebuffer_object")))
        info_.max_samples = driver_.max_samples();
    if (driver_.supported("GL_ARB_texture_rectangle")) {
        info_.fragment_program = driver_.supported("GL_ARB_fragment_program");
        return true;
    }
    info_.error_text = "GL_ARB_texture_rectangle not supported";
    return false;
}

namespace {

// A canvas has its X window only once the toolkit has realised it. Under a window manager that reports
// frame extents the toolkit shows a new frame only after the manager has answered, so the canvas may still
// lack its window when Show returns, and for as long as the manager is busy; until then SetCurrent fails and
// nothing is current. So the frame is shown and events are run until the canvas is realised and made
// current, or the time limit passes (the test then finds no context and fails as such).
void make_current_once_realised(wxFrame& frame, wxGLCanvas& canvas, wxGLContext& context)
{
    constexpr int limit_ms = 20000;
    wxGUIEventLoop loop;
    bool current = false;
    auto try_current = [&] {
        if (current || !canvas.GetXWindow() || !context.SetCurrent(canvas))
            return;
        current = true;
        if (loop.IsRunning())
            loop.ScheduleExit();
    };
    // A handler of our own on top of the canvas's, taken off before the locals it refers to go.
    wxEvtHandler waiter;
    waiter.Bind(wxEVT_CREATE, [&](wxWindowCreateEvent& event) {
        event.Skip();
        try_current();
    });
    waiter.Bind(wxEVT_PAINT, [&](wxPaintEvent&) {
        wxPaintDC dc(&canvas);
        try_current();
    });
    canvas.PushEventHandler(&waiter);
    frame.Show();
    try_current();
    if (!current) {
        wxTimer deadline;
        deadline.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { loop.ScheduleExit(); });
        deadline.StartOnce(limit_ms);
        loop.Run();
    }
    canvas.PopEventHandler();
}

} // namespace

bool run_gl_test(const int* attributes, const std::function<bool()>& test)
{
    if (!wxGLCanvas::IsDisplaySupported(attributes))
        return false;
    // No decorations: a window manager's frame around a 1 x 1 window would leave it no client area, and the
    // toolkit warns as it resizes to that. GTK refuses a zero size.
    auto* frame = new wxFrame(nullptr, wxID_ANY, "gl test", wxDefaultPosition, wxSize(1, 1),
                              wxFRAME_NO_TASKBAR | wxBORDER_NONE, "frame");
    auto* canvas = new wxGLCanvas(frame, wxID_ANY, attributes, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE,
                                  "GLCanvas");
    bool result = false;
    {
        wxGLContext context(canvas);
        make_current_once_realised(*frame, *canvas, context);
        result = test();
    }
    frame->Destroy();
    return result;
}

std::string gl_failure_message(const gl_info_t& info)
{
    return "The video card doesn't support the required features, error: " + info.error_text +
           "\nPlease try updating the video card drivers.\nAlso, Quorvel RT cannot be used on a Virtual Machine or "
           "through a remote desktop.";
}

} // namespace dorevezuvi
