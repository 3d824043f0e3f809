// Calls into the host's Ruby interpreter from C++. A Ruby error is a long jump that would skip the
// destructors of every C++ frame it crosses (locks, buffers, object pointers), so every call that can raise
// runs under rb_protect; an error becomes a ruby_error_t that unwinds the C++ frames, and the module
// function that Ruby called raises it again once nothing of C++ is left to unwind.
#pragma once

#include "ruby_api.h"

#include <array>
#include <cstring>
#include <utility>
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>

namespace QuorvelSketchUp {

// A Ruby error caught under rb_protect: the jump state that rb_jump_tag continues.
class ruby_error_t : public std::runtime_error {
public:
    explicit ruby_error_t(int state) : std::runtime_error("Ruby error"), state_(state) {}
    int state() const { return state_; }

private:
    int state_;
};

// Runs `function(argument)` under rb_protect; throws ruby_error_t when Ruby raised.
VALUE protect(VALUE (*function)(VALUE), VALUE argument);

// `receiver.method(arguments...)`.
VALUE call(VALUE receiver, const char* method, std::initializer_list<VALUE> arguments = {});
VALUE call(VALUE receiver, ID method, std::initializer_list<VALUE> arguments = {});

// Number conversions: immediates directly, anything else through the interpreter's own conversion.
long to_long(VALUE value);
unsigned long to_ulong(VALUE value);
double to_double(VALUE value);
float to_float(VALUE value);
// The C text of a Ruby string (or of anything that converts to one).
std::string to_string(VALUE value);
bool truthy(VALUE value);

VALUE new_string(const std::string& text);
VALUE new_float(double value);
VALUE new_integer(long value);
VALUE new_array();

// A constant of a module: `Module::name`.
VALUE constant(VALUE module, const char* name);
// The top-level constant `name`.
VALUE top_constant(const char* name);
// Evaluates Ruby text.
VALUE evaluate(const std::string& text);
// The value of a global variable.
VALUE global(const char* name);

// An entity id: Integer values directly, anything else through the interpreter's conversion; stored as a
// 32-bit integer.
std::int32_t entity_id_of(VALUE entity);

// Three floats of a point or vector: x, y and z read in the order z, y, x.
std::array<float, 3> read_xyz(VALUE point);

// What a body run for Ruby ended with: a Ruby error to continue, or the text of a C++ exception.
struct outcome_t {
    int state = 0;
    char failure[256] = {};
};

// Runs `body`, catching what leaves it, so that the caller can leave every C++ frame before raising.
template <class Body>
outcome_t capture(Body&& body)
{
    outcome_t outcome;
    try {
        body();
    } catch (const ruby_error_t& error) {
        outcome.state = error.state();
    } catch (const std::exception& error) {
        const char* text = error.what() && *error.what() ? error.what() : "error";
        std::strncpy(outcome.failure, text, sizeof outcome.failure - 1);
    }
    return outcome;
}

// Raises what the body ended with (a caught Ruby error again, a C++ exception as a RuntimeError); else
// true, what every module function answers.
VALUE finish(const outcome_t& outcome);

// The C++ side of a module function: `body` under capture, then finish.
template <class Body>
VALUE guarded(Body&& body)
{
    const outcome_t outcome = capture(std::forward<Body>(body));
    return finish(outcome);
}

} // namespace QuorvelSketchUp
