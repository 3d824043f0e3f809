// The seam of the host link until its subsystem lands: creating a link fails with a clear error, so the
// integration mode ends the start-up through its report.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

namespace dorevezuvi {

class app_manager_t;

class integration_t {
public:
    integration_t(const std::string& host, const std::string& shared_memory, app_manager_t* controller)
    {
        throw std::runtime_error("the host link is not available in this build (host " + host + ", link " +
                                 shared_memory + ")");
    }
    void close() {}
};

} // namespace dorevezuvi
