// The OpenGL capability test of the start-up: a hidden GL window made current, then the driver's strings,
// version, extensions and largest multisample count.
#pragma once

#include <functional>
#include <string>

namespace dorevezuvi {

struct gl_info_t {
    std::string error_text = "No Error";
    std::string version = "Unknown";
    std::string vendor = "Unknown";
    std::string renderer = "Unknown";
    std::string shading_language_version = "Unknown";
    int max_samples = 0;
    bool fragment_program = false;
};

// What the test reads of the driver; the real one asks GLEW and GL, tests give their own.
struct gl_driver_t {
    std::function<bool()> init;                           // glewInit
    std::function<const char*(unsigned name)> get_string; // glGetString, null when not given
    std::function<bool(const char* name)> supported;      // glewIsSupported
    std::function<int()> max_samples;                     // GL_MAX_SAMPLES
};

class gl_tester_t {
public:
    gl_tester_t(gl_info_t& info, gl_driver_t driver) : info_(info), driver_(std::move(driver)) {}
    explicit gl_tester_t(gl_info_t& info);
    bool operator()() const;

private:
    gl_info_t& info_;
    gl_driver_t driver_;
};

// Returns the test's result, or false when the display has no matching pixel format.
bool run_gl_test(const int* attributes, const std::function<bool()>& test);

// The message box text of a failed test.
std::string gl_failure_message(const gl_info_t& info);

} // namespace dorevezuvi
