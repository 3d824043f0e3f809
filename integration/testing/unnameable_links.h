// While one lives, every new client names its link's objects with a name longer than any file name may
// be: no system takes it, for any user (root included), so the link cannot be set up.
#pragma once

#include <string>

#include "integration/client.h"

namespace QuorvelIntegration::testing {

class unnameable_links_t {
public:
    unnameable_links_t() : saved_(base_name_maker()) { base_name_maker() = [] { return std::string(300, 'q'); }; }
    ~unnameable_links_t() { base_name_maker() = saved_; }
    unnameable_links_t(const unnameable_links_t&) = delete;
    unnameable_links_t& operator=(const unnameable_links_t&) = delete;

private:
    base_name_maker_t saved_;
};

} // namespace QuorvelIntegration::testing
