// The error of a stored file whose header names another format: project files and library node streams
// throw the same type, so that one handler serves both.
#pragma once

#include <stdexcept>

namespace dorevezuvi {

struct unrecognized_format : std::runtime_error {
    unrecognized_format() : std::runtime_error("unrecognized format") {}
};

} // namespace dorevezuvi
