// The usage reporter: events queued on the GUI thread, sent one by one by a worker thread. Reporting is
// off unless the settings name a statistics server ("statistics_host", empty by default).
#pragma once

#include <condition_variable>
#include <list>
#include <mutex>
#include <string>
#include <thread>

#include "object_model/any_map.h"

namespace dorevezuvi {

class web_logger_t {
public:
    struct event_t {
        std::int32_t id;
        std::string text;
    };

    web_logger_t() = default;
    virtual ~web_logger_t();
    virtual void start(any_map& settings);
    virtual void log(std::int32_t id, const std::string& text);

    bool enabled() const { return enabled_; }
    std::int32_t user_id() const { return user_id_; }

private:
    void run();

    std::thread worker_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::list<event_t> queue_;
    bool enabled_ = false;
    std::int32_t user_id_ = -1;
    std::string host_;
};

// The whole text as an int32 (optional sign, decimal digits, nothing else); throws otherwise.
std::int32_t parse_user_id(const std::string& text);

} // namespace dorevezuvi
