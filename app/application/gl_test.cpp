// OpenGL test: runner and checks.
#include "app/application/gl_test.h"

#include <GL/glew.h>
#include <wx/frame.h>
#include <wx/glcanvas.h>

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

bool run_gl_test(const int* attributes, const std::function<bool()>& test)
{
    if (!wxGLCanvas::IsDisplaySupported(attributes))
        return false;
    auto* frame = new wxFrame(nullptr, wxID_ANY, "gl test", wxDefaultPosition, wxSize(1, 1), wxFRAME_NO_TASKBAR, "frame"); // GTK refuses a zero size
    auto* canvas = new wxGLCanvas(frame, wxID_ANY, attributes, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE,
                                  "GLCanvas");
    frame->Show();
    bool result = false;
    {
        wxGLContext context(canvas);
        // Under GTK the canvas is realised only once the toolkit has run; until then SetCurrent fails.
        if (!context.SetCurrent(*canvas)) {
            frame->Update();
            wxYield();
            context.SetCurrent(*canvas);
        }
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
