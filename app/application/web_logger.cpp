// Usage reporter.
#include "app/application/web_logger.h"

#include <charconv>
#include <iostream>

#include "app/application/http_get.h"

namespace dorevezuvi {

// Reports usage events to a statistics server from a worker thread. start checks the settings,
// takes the user id from them or asks the server and reads the reply with parse_user_id, and
// launches the worker last, so that run can read host_ and user_id_ without the lock. log queues
// events under the mutex, and run sends them in that order, one GET each.
std::int32_t parse_user_id(const std::string& text)
{
    const char* begin = text.data();
    const char* end = begin + text.size();
    // from_chars accepts a minus but no plus, so the plus is stepped over here; a lone "+" leaves
    // nothing to read and throws.
    if (begin != end && *begin == '+')
        ++begin;
    std::int32_t value = 0;
    auto [stop, error] = std::from_chars(begin, end, value);
    if (begin == end || error != std::errc() || stop != end)
        throw std::invalid_argument("not a user id: \"" + text + "\"");
    return value;
}

web_logger_t::~web_logger_t()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
        wake_.notify_all();
    }
    // No worker exists when start was not called or returned early.
    if (worker_.joinable())
        worker_.join();
}

void web_logger_t::start(any_map& settings)
{
    const bool notify = any_map_get<bool>(settings, "notify");
    if (!notify || any_map_get<std::string>(settings, "connection") == "no")
        return;
    auto host = settings.find("statistics_host");
    if (host == settings.end() || host->second.type() != typeid(std::string) ||
        boost::any_cast<const std::string&>(host->second).empty())
        return;
    host_ = boost::any_cast<const std::string&>(host->second);
    enabled_ = true;
    if (!settings.count("user_id")) {
        try {
            user_id_ = parse_user_id(http_get(host_, "/info/info.php?cmd=1", 5));
            // -1 is kept out of the settings, so a later start with them asks the server again.
            if (user_id_ != -1)
                settings["user_id"] = user_id_;
        } catch (const std::exception& error) {
            std::cout << "Exception: " << error.what() << "\n";
            enabled_ = false;
            return;
        }
    } else {
        user_id_ = any_map_get<std::int32_t>(settings, "user_id");
    }
    worker_ = std::thread([this] { run(); });
}

void web_logger_t::log(std::int32_t id, const std::string& text)
{
    if (!enabled_)
        return;
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back({id, text});
    wake_.notify_one();
}

void web_logger_t::run()
{
    for (;;) {
        event_t event;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return !queue_.empty() || stop_; });
            // Reached with an empty queue only after stop_ is set: events still waiting are sent
            // before the thread ends, and the destructor's join waits for them.
            if (queue_.empty())
                return;
            event = queue_.front();
            queue_.pop_front();
        }
        // The lock is released by now, so log does not wait for a slow request.
        std::string path = "/info/info.php?cmd=2&eid=" + std::to_string(event.id);
        if (user_id_ != -1)
            path += "&uid=" + std::to_string(user_id_);
        try {
            http_get(host_, path, event.id == 2 ? 1 : 5);
        } catch (const std::exception&) {
        }
    }
}

} // namespace dorevezuvi
