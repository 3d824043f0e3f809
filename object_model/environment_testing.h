// An environment variable that a test sets for a while.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace iface {

// Holds an environment variable's value for the life of the object, and gives the variable the value it
// had before, or unsets it again, at the end.
class scoped_environment_variable_t {
public:
    // Keeps the value as it is until `set` changes it.
    explicit scoped_environment_variable_t(std::string name) : name_(std::move(name))
    {
        if (const char* old = std::getenv(name_.c_str()))
            previous_ = old;
    }
    // Sets the value at once (unsets the variable when `value` is null).
    scoped_environment_variable_t(std::string name, const char* value) : scoped_environment_variable_t(std::move(name))
    {
        set(value);
    }
    ~scoped_environment_variable_t() { set(previous_ ? previous_->c_str() : nullptr); }
    scoped_environment_variable_t(const scoped_environment_variable_t&) = delete;
    scoped_environment_variable_t& operator=(const scoped_environment_variable_t&) = delete;

    // Sets the value (unsets the variable when `value` is null).
    void set(const char* value) const { value ? ::setenv(name_.c_str(), value, 1) : ::unsetenv(name_.c_str()); }

private:
    std::string name_;
    std::optional<std::string> previous_;
};

} // namespace iface
