// The loopback statistics server of the reporter's tests.
#include "app/application/loopback_server_testing.h"

#include <atomic>
#include <boost/asio.hpp>
#include <mutex>
#include <thread>

namespace dorevezuvi::testing {

namespace asio = boost::asio;
using asio::ip::tcp;

struct loopback_server_t::state_t {
    state_t(std::function<std::string(const std::string&)> reply, int pieces)
        : acceptor(io, tcp::endpoint(asio::ip::address_v4::loopback(), 0)), reply(std::move(reply)), pieces(pieces)
    {
    }
    void serve()
    {
        for (;;) {
            tcp::socket socket(io);
            boost::system::error_code error;
            acceptor.accept(socket, error);
            if (stopping || error)
                return;
            asio::streambuf request;
            asio::read_until(socket, request, "\r\n\r\n", error);
            std::istream lines(&request);
            std::string method, path;
            lines >> method >> path;
            {
                std::lock_guard<std::mutex> lock(mutex);
                paths.push_back(path);
            }
            const std::string answer = reply(path);
            const std::size_t step = answer.size() / std::size_t(pieces) + 1;
            for (std::size_t at = 0; at < answer.size(); at += step)
                asio::write(socket, asio::buffer(answer.substr(at, step)), error);
            socket.shutdown(tcp::socket::shutdown_both, error);
        }
    }

    asio::io_context io;
    tcp::acceptor acceptor;
    std::function<std::string(const std::string&)> reply;
    int pieces;
    std::thread thread;
    std::mutex mutex;
    std::vector<std::string> paths;
    std::atomic<bool> stopping{false};
};

loopback_server_t::loopback_server_t(std::function<std::string(const std::string& path)> reply, int pieces)
    : state_(std::make_unique<state_t>(std::move(reply), pieces))
{
    state_->thread = std::thread([this] { state_->serve(); });
}

loopback_server_t::~loopback_server_t()
{
    boost::system::error_code ignored;
    state_->stopping = true;
    tcp::socket poke(state_->io);
    poke.connect(state_->acceptor.local_endpoint(), ignored);
    state_->thread.join();
}

std::string loopback_server_t::host() const
{
    return "127.0.0.1:" + std::to_string(state_->acceptor.local_endpoint().port());
}

std::vector<std::string> loopback_server_t::paths() const
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->paths;
}

std::string closed_port_host()
{
    asio::io_context io;
    tcp::acceptor closed(io, tcp::endpoint(asio::ip::address_v4::loopback(), 0));
    return "127.0.0.1:" + std::to_string(closed.local_endpoint().port());
}

} // namespace dorevezuvi::testing
