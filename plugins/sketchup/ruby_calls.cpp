// Protected calls into Ruby: the C side of each protected step takes its arguments through one struct.
#include "ruby_calls.h"

#include <vector>

namespace QuorvelSketchUp {

namespace {

// Carries the arguments of one rb_funcallv through the single VALUE that rb_protect hands on. It
// owns nothing: `arguments` points at the caller's list, which must outlive the protected call.
struct method_call_t {
    VALUE receiver;
    ID method;
    int count;
    const VALUE* arguments;
};

VALUE do_call(VALUE data)
{
    const auto* c = reinterpret_cast<const method_call_t*>(data);
    return rb_funcallv(c->receiver, c->method, c->count, c->arguments);
}

// A protected function can only return a VALUE, so the converted number is boxed again and to_long
// unboxes it.
VALUE do_num2long(VALUE value) { return LONG2NUM(rb_num2long(value)); }
VALUE do_num2dbl(VALUE value) { return DBL2NUM(rb_num2dbl(value)); }

struct text_call_t {
    VALUE value;
    std::string* out;
};

VALUE do_cstr(VALUE data)
{
    auto* c = reinterpret_cast<text_call_t*>(data);
    // Conversion may replace the value with a new string, so it works on a local copy. A value
    // with no string conversion, or text with a zero byte inside, raises here and leaves `out`
    // untouched.
    VALUE value = c->value;
    const char* text = rb_string_value_cstr(&value);
    c->out->assign(text);
    return Qnil;
}

// The result goes back through the pair's second half, so it needs no boxing.
VALUE do_num2ulong(VALUE data)
{
    auto* c = reinterpret_cast<std::pair<VALUE, unsigned long>*>(data);
    c->second = rb_num2ulong(c->first);
    return Qnil;
}

VALUE do_const(VALUE data)
{
    const auto* c = reinterpret_cast<const std::pair<VALUE, const char*>*>(data);
    return rb_const_get(c->first, rb_intern(c->second));
}

VALUE do_eval(VALUE data) { return rb_eval_string(reinterpret_cast<const char*>(data)); }
VALUE do_string(VALUE data)
{
    const auto* text = reinterpret_cast<const std::string*>(data);
    // The length is passed explicitly, so zero bytes inside the text are kept, unlike in
    // to_string.
    return rb_utf8_str_new(text->data(), long(text->size()));
}
VALUE do_array(VALUE) { return rb_ary_new(); }
// The double travels by address, since casting it to VALUE would cut off its fraction.
VALUE do_float(VALUE data) { return rb_float_new(*reinterpret_cast<const double*>(data)); }
VALUE do_integer(VALUE data) { return rb_int2inum(*reinterpret_cast<const long*>(data)); }
VALUE do_global(VALUE data) { return rb_gv_get(reinterpret_cast<const char*>(data)); }

} // namespace

VALUE protect(VALUE (*function)(VALUE), VALUE argument)
{
    int state = 0;
    const VALUE result = rb_protect(function, argument, &state);
    // A nonzero state means Ruby jumped out of `function`, and `result` then holds nothing usable.
    if (state)
        throw ruby_error_t(state);
    return result;
}

VALUE call(VALUE receiver, ID method, std::initializer_list<VALUE> arguments)
{
    method_call_t c{receiver, method, int(arguments.size()), arguments.begin()};
    return protect(do_call, reinterpret_cast<VALUE>(&c));
}

VALUE call(VALUE receiver, const char* method, std::initializer_list<VALUE> arguments)
{
    return call(receiver, rb_intern(method), arguments);
}

long to_long(VALUE value)
{
    if (RB_FIXNUM_P(value))
        return RB_FIX2LONG(value);
    // Unboxing outside protect cannot raise, because do_num2long has already proved that the
    // number fits a long.
    return RB_NUM2LONG(protect(do_num2long, value));
}

unsigned long to_ulong(VALUE value)
{
    std::pair<VALUE, unsigned long> c{value, 0};
    protect(do_num2ulong, reinterpret_cast<VALUE>(&c));
    return c.second;
}

double to_double(VALUE value)
{
    // Floats and small integers skip the protected call; 3 becomes 3.0 directly. Others go through
    // rb_num2dbl, which raises for nil or a string.
    if (RB_FLOAT_TYPE_P(value))
        return rb_float_value(value);
    if (RB_FIXNUM_P(value))
        return double(RB_FIX2LONG(value));
    return rb_float_value(protect(do_num2dbl, value));
}

float to_float(VALUE value) { return float(to_double(value)); }

std::string to_string(VALUE value)
{
    std::string out;
    text_call_t c{value, &out};
    protect(do_cstr, reinterpret_cast<VALUE>(&c));
    return out;
}

// Only nil and false are false in Ruby; 0 and an empty string count as true.
bool truthy(VALUE value) { return RTEST(value); }

VALUE new_string(const std::string& text) { return protect(do_string, reinterpret_cast<VALUE>(&text)); }
VALUE new_float(double value) { return protect(do_float, reinterpret_cast<VALUE>(&value)); }
VALUE new_integer(long value) { return protect(do_integer, reinterpret_cast<VALUE>(&value)); }
VALUE new_array() { return protect(do_array, Qnil); }

VALUE constant(VALUE module, const char* name)
{
    std::pair<VALUE, const char*> c{module, name};
    return protect(do_const, reinterpret_cast<VALUE>(&c));
}

VALUE top_constant(const char* name) { return constant(rb_cObject, name); }

VALUE evaluate(const std::string& text) { return protect(do_eval, reinterpret_cast<VALUE>(text.c_str())); }

VALUE global(const char* name) { return protect(do_global, reinterpret_cast<VALUE>(name)); }

VALUE finish(const outcome_t& outcome)
{
    // Neither branch returns once taken, so no C++ object with a destructor may be alive in the
    // frames being left.
    if (outcome.state)
        rb_jump_tag(outcome.state);
    if (outcome.failure[0])
        rb_raise(rb_eRuntimeError, "%s", outcome.failure);
    return Qtrue;
}

std::int32_t entity_id_of(VALUE entity)
{
    static const ID entity_id = rb_intern("entityID");
    return std::int32_t(to_long(call(entity, entity_id)));
}

std::array<float, 3> read_xyz(VALUE point)
{
    static const ID x = rb_intern("x"), y = rb_intern("y"), z = rb_intern("z");
    std::array<float, 3> out{};
    // Each read can throw, so a point lacking several coordinates reports the error for z first.
    out[2] = to_float(call(point, z));
    out[1] = to_float(call(point, y));
    out[0] = to_float(call(point, x));
    return out;
}

} // namespace QuorvelSketchUp
