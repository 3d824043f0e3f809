// One plain HTTP/1.0 GET request within a time limit, on the caller's I/O context.
#pragma once

#include <boost/asio.hpp>
#include <string>

namespace dorevezuvi {

class http_get_client_t {
public:
    // Replies longer than this are refused.
    static constexpr std::size_t max_reply_size = 64 * 1024;

    // Nothing is sent until the caller runs `io`. `host` may carry ":port" (80 otherwise). Failures are
    // thrown out of the caller's run as std::runtime_error; a time-out ends the run with what arrived.
    http_get_client_t(boost::asio::io_context& io, const std::string& host, const std::string& path, int timeout_seconds);

    const std::string& reply() const { return reply_; }

private:
    void on_resolved(const boost::system::error_code& error, boost::asio::ip::tcp::resolver::results_type results);
    void connect_next();
    void on_connected(const boost::system::error_code& error);
    void on_written(const boost::system::error_code& error);
    void on_status_line(const boost::system::error_code& error);
    void on_headers(const boost::system::error_code& error);
    void read_body();
    void on_body(const boost::system::error_code& error);
    void finish();
    [[noreturn]] static void raise(const boost::system::error_code& error);

    boost::asio::io_context& io_;
    boost::asio::steady_timer deadline_;
    boost::asio::ip::tcp::resolver resolver_;
    boost::asio::ip::tcp::socket socket_;
    boost::asio::streambuf request_;
    boost::asio::streambuf response_{max_reply_size + 4096};
    std::string reply_;
    boost::asio::ip::tcp::resolver::results_type endpoints_;
    boost::asio::ip::tcp::resolver::results_type::const_iterator next_;
};

} // namespace dorevezuvi
