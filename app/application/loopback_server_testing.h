// A loopback HTTP server for the reporter's tests: answers each connection with reply(path), written in
// `pieces` parts, and records each request's path.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace dorevezuvi::testing {

class loopback_server_t {
public:
    explicit loopback_server_t(std::function<std::string(const std::string& path)> reply, int pieces = 1);
    ~loopback_server_t();
    std::string host() const;
    std::vector<std::string> paths() const;

private:
    struct state_t;
    std::unique_ptr<state_t> state_;
};

// "127.0.0.1:port" of a port that nothing listens on.
std::string closed_port_host();

} // namespace dorevezuvi::testing
