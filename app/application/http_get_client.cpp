// The GET exchange: resolve, connect (trying each address), send, status line, headers, body.
#include "app/application/http_get_client.h"

#include <istream>
#include <ostream>
#include <stdexcept>

namespace dorevezuvi {
namespace asio = boost::asio;
using asio::ip::tcp;

http_get_client_t::http_get_client_t(asio::io_context& io, const std::string& host, const std::string& path,
                                     int timeout_seconds)
    : io_(io), deadline_(io), resolver_(io), socket_(io)
{
    deadline_.expires_after(std::chrono::seconds(timeout_seconds));
    std::ostream request(&request_);
    request << "GET " << path << " HTTP/1.0\r\n";
    request << "Host: " << host << "\r\n";
    request << "Accept: */*\r\n";
    request << "Connection: close\r\n\r\n";

    std::string name = host, service = "http";
    if (auto colon = host.rfind(':'); colon != std::string::npos) {
        name = host.substr(0, colon);
        service = host.substr(colon + 1);
    }
    resolver_.async_resolve(name, service, [this](const boost::system::error_code& error, tcp::resolver::results_type results) {
        on_resolved(error, std::move(results));
    });
    deadline_.async_wait([this](const boost::system::error_code& error) {
        if (error != asio::error::operation_aborted)
            io_.stop();
    });
}

void http_get_client_t::raise(const boost::system::error_code& error)
{
    throw std::runtime_error("Error: " + error.message());
}

void http_get_client_t::on_resolved(const boost::system::error_code& error, tcp::resolver::results_type results)
{
    if (error)
        raise(error);
    endpoints_ = std::move(results);
    next_ = endpoints_.begin();
    connect_next();
}

void http_get_client_t::connect_next()
{
    const auto endpoint = next_->endpoint();
    ++next_;
    socket_.async_connect(endpoint, [this](const boost::system::error_code& error) { on_connected(error); });
}

void http_get_client_t::on_connected(const boost::system::error_code& error)
{
    if (error) {
        if (next_ == endpoints_.end())
            raise(error);
        boost::system::error_code ignored;
        socket_.close(ignored);
        connect_next();
        return;
    }
    asio::async_write(socket_, request_, [this](const boost::system::error_code& e, std::size_t) { on_written(e); });
}

void http_get_client_t::on_written(const boost::system::error_code& error)
{
    if (error)
        raise(error);
    asio::async_read_until(socket_, response_, "\r\n", [this](const boost::system::error_code& e, std::size_t) { on_status_line(e); });
}

void http_get_client_t::on_status_line(const boost::system::error_code& error)
{
    if (error)
        raise(error);
    std::istream response(&response_);
    std::string version;
    unsigned int status = 0;
    response >> version >> status;
    std::string message;
    std::getline(response, message);
    if (!response || version.compare(0, 5, "HTTP/") != 0)
        throw std::runtime_error("Invalid response");
    if (status != 200)
        throw std::runtime_error("Response returned with status code : " + std::to_string(status));
    asio::async_read_until(socket_, response_, "\r\n\r\n", [this](const boost::system::error_code& e, std::size_t) { on_headers(e); });
}

void http_get_client_t::on_headers(const boost::system::error_code& error)
{
    if (error)
        raise(error);
    std::istream response(&response_);
    for (std::string line; std::getline(response, line) && line != "\r";) {
    }
    reply_.assign(asio::buffers_begin(response_.data()), asio::buffers_end(response_.data()));
    response_.consume(response_.size());
    read_body();
}

void http_get_client_t::read_body()
{
    if (reply_.size() > max_reply_size)
        throw std::runtime_error("Response too large");
    asio::async_read(socket_, response_, asio::transfer_at_least(1),
                     [this](const boost::system::error_code& e, std::size_t) { on_body(e); });
}

void http_get_client_t::on_body(const boost::system::error_code& error)
{
    reply_.append(asio::buffers_begin(response_.data()), asio::buffers_end(response_.data()));
    response_.consume(response_.size());
    if (error == asio::error::eof) {
        finish();
        return;
    }
    if (error)
        raise(error);
    read_body();
}

void http_get_client_t::finish()
{
    // The answer is complete: the run need not wait out its time limit.
    deadline_.cancel();
    if (reply_.size() > max_reply_size)
        throw std::runtime_error("Response too large");
}

} // namespace dorevezuvi

#include "app/application/http_get.h"

namespace dorevezuvi {

std::string http_get(const std::string& host, const std::string& path, int timeout_seconds)
{
    asio::io_context io;
    http_get_client_t client(io, host, path, timeout_seconds);
    io.run();
    return client.reply();
}

} // namespace dorevezuvi
