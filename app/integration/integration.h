// The application's end of the host link: it opens the objects the plug-in made, serves the plug-in's
// requests on a listener thread, hands what needs the user-interface thread to the main window as
// integration events, keeps the host objects of the scene merge, and hands the project data to the plug-in
// when the application closes first.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <boost/interprocess/mapped_region.hpp>

#include "app/integration/host_data.h"
#include "app/integration/scene_sync.h"
#include "integration/link_protocol.h"

namespace dorevezuvi {

class integration_t : public scene_sync_t {
public:
    // An interprocess queue of the link, opened by name; closing it never removes the name.
    struct message_queue_t {
        message_queue_t(const std::string& queue_name);
        std::string name;
        QuorvelIntegration::link_queue_t queue;
    };

    // Whether the host that started the application is still there; asked between the slices of every wait.
    using peer_check_t = std::function<bool()>;
    // The application's parent process is the host: it is gone once the parent has changed.
    static peer_check_t parent_unchanged();

    // Opens the lock word and the four queues of `base_name` and starts the listener; throws the
    // interprocess library's error when one of them cannot be opened.
    integration_t(const std::string& host_name, const std::string& base_name, link_controller_t& controller,
                  peer_check_t peer_alive = parent_unchanged());
    ~integration_t();
    integration_t(const integration_t&) = delete;
    integration_t& operator=(const integration_t&) = delete;

    // The closing exchange, when the link is still open: the project data goes to the plug-in.
    void close();
    bool closed() const { return closed_.load() != 0; }
    const std::string& host_name() const { return host_name_; }

    // The default host project for this host, made on the user-interface thread.
    host_project_t build_default_project();

    // Writes the project data of the live project (user-interface thread).
    std::string write_current_project_data();

    // Serves a data request the listener is waiting for; the user-interface thread calls it from its event
    // loop and while `close` waits for the lock word.
    void serve_data_request();
    // Merges a received scene the listener is waiting for, through the scene event: a handler that vetoes
    // it refuses the scene, and the plug-in's answer says so.
    void serve_scene_request();

private:
    struct data_request_t;
    // Thrown inside the listener when the host has gone: the listener ends.
    struct peer_gone_t {};

    void listen();
    void serve(const QuorvelIntegration::link_message_t& message);
    void answer(std::int32_t aux, std::uint64_t value);
    void receive(int queue, QuorvelIntegration::link_message_t& message, const QuorvelIntegration::link_wait_t& wait);
    void serve_set_data();
    bool serve_set_scene();
    void refuse_scene_request();
    void remove_link_objects();
    void serve_get_data();
    void queue_event(wxEvtHandler* target, wxEvent* event);
    QuorvelIntegration::link_wait_t peer_wait() const;
    void peer_has_gone(const std::string& during);
    void log(const std::string& text);

    std::atomic<std::int32_t> closed_{0};
    std::string host_name_, base_name_, lock_name_;
    std::shared_ptr<boost::interprocess::mapped_region> lock_region_;
    volatile std::uint32_t* lock_word_ = nullptr;
    std::vector<std::shared_ptr<message_queue_t>> queues_;
    peer_check_t peer_alive_;
    std::shared_ptr<data_request_t> data_request_;
    std::atomic<bool> stopping_{false}, listening_{false};
    std::thread listener_;
};

} // namespace dorevezuvi
