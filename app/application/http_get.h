// One GET request to a statistics server, its reply body (Boost.Asio stays out of the callers).
#pragma once

#include <string>

namespace dorevezuvi {

std::string http_get(const std::string& host, const std::string& path, int timeout_seconds);

} // namespace dorevezuvi
