// The plug-in's end of the host link: one client per link, holding the document's data block, starting the
// application on the first render and feeding it data and scenes.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <boost/interprocess/mapped_region.hpp>

#include "integration/host.h"
#include "integration/launcher.h"
#include "integration/link_protocol.h"

namespace QuorvelIntegration {

// What the plug-ins hold of a client.
class i_client_t {
public:
    virtual bool fetch_data() = 0;
    virtual bool load_data(void* context) = 0;
    virtual bool save_data(void* context) = 0;
    virtual void reset() = 0;
    virtual void update(void* document) = 0;
    virtual bool clear(void* document) = 0;
    virtual void render(void* document) = 0;
    virtual void close() = 0;
    virtual void release() = 0;

protected:
    virtual ~i_client_t() = default;
};

// Removes a transfer object of that name when made and again when destroyed, so that an exchange leaves
// none behind however it ends.
class shm_remover_t {
public:
    explicit shm_remover_t(std::string name);
    ~shm_remover_t();
    // Removes it at once and leaves nothing for the destructor, which could otherwise remove an object of
    // the same name that the next exchange has made meanwhile.
    void remove_now();
    shm_remover_t(const shm_remover_t&) = delete;
    shm_remover_t& operator=(const shm_remover_t&) = delete;

private:
    std::string name_;
};

class client_t final : public i_client_t {
public:
    // One of the four queues, made anew (any leftover of that name removed first) and removed again with it.
    struct message_queue_t {
        explicit message_queue_t(const std::string& queue_name);
        ~message_queue_t();
        std::string name;
        std::unique_ptr<link_queue_t> queue;
    };

    explicit client_t(i_host_t* host);
    ~client_t() override;
    client_t(const client_t&) = delete;
    client_t& operator=(const client_t&) = delete;

    bool fetch_data() override;
    bool load_data(void* context) override;
    bool save_data(void* context) override;
    void reset() override;
    void update(void* document) override;
    bool clear(void* document) override;
    void render(void* document) override;
    void close() override;
    void release() override;

    const std::string& base_name() const { return base_name_; }
    // The data block, read while no operation runs.
    const std::vector<unsigned char>& data() const { return data_; }
    process_launcher_t& launcher() { return *launcher_; }

private:
    // Why an exchange did not complete: the application ended, did not answer in time, or answered what
    // the link does not allow. The operation fails with the text shown to the user.
    struct exchange_failed_t {
        enum kind_t { gone, silent, bad_answer, scene_refused } kind;
        bool application_gone() const { return kind == gone || kind == silent; }
    };
    // The lock word, then (for the operations that look at the application) the section; given back in
    // the reverse order however the operation ends.
    class locks_t {
    public:
        locks_t(client_t& client, bool with_section);
        ~locks_t();
        locks_t(const locks_t&) = delete;
        locks_t& operator=(const locks_t&) = delete;

    private:
        client_t& client_;
        bool section_held_ = false;
    };
    // The benchmarks time single exchanges.
    friend struct client_probe_t;

    void receive_loop();
    void closing_exchange(std::uint64_t size);
    void start_receiver();
    void stop_receiver();
    // A queue whose peer died inside a wait or a send may hold a waiter or a lock that never leaves: after
    // such an end the four queues are made anew before the next application starts.
    void renew_queues();
    // What the receive thread has to tell the user waits for the host's user-interface thread, which shows
    // it at the start of its next operation: a box owned by the host's window is never opened elsewhere.
    void hold_message(const wchar_t* text);
    void show_held_messages();

    void send_app_data();
    // True when the scene sent names its camera.
    bool send_scene(void* document);
    void request_app_data();
    void frame_scene();
    void quit();

    // One step of an exchange that the client started; throws exchange_failed_t.
    void send_request(link_message_t message);
    link_message_t wait_for_answer();
    link_wait_t application_wait() const;
    // Ends the operation that failed: the application is forgotten when it is gone, the block stays.
    void report_failure(const exchange_failed_t& failure);
    void take_lock_word();
    void set_empty_block();

    link_queue_t& queue(link_queue_index_t index) { return *queues_[index]->queue; }
    std::string transfer_name() const { return base_name_ + transfer_suffix; }

    i_host_t* host_;
    std::shared_ptr<process_launcher_t> launcher_;
    std::string base_name_;
    std::string lock_name_;
    std::vector<std::shared_ptr<message_queue_t>> queues_;
    std::vector<unsigned char> data_;
    std::shared_ptr<boost::interprocess::mapped_region> lock_region_;
    volatile std::uint32_t* lock_word_ = nullptr;
    std::thread receive_thread_;
    std::atomic<bool> receiver_stopping_{false};
    // Set once the application ended without a quit or a closing exchange.
    std::atomic<bool> queues_suspect_{false};
    struct held_messages_t;
    std::shared_ptr<held_messages_t> held_messages_;
    std::unique_ptr<std::mutex> section_;
    // The next answer is the first since the application was started: it is awaited with a time limit.
    bool first_answer_ = false;
};

// A new client over the plug-in's adapter; throws the interprocess library's error when a named object of
// the link cannot be made.
i_client_t* create_client(i_host_t* host);

// Removes the named objects of earlier links that no process has open or mapped any more (their host and
// application are gone) and that are older than `settle`, so that a link being made is never taken for one;
// returns the base names removed. Only objects of the calling user are looked at. A link whose users cannot
// all be seen (a process whose mappings cannot be read, one in another pid namespace) is kept.
std::vector<std::string> remove_leftover_links(std::chrono::seconds settle = std::chrono::seconds(60));

// A random version-4 UUID in its 36-character lower-case text form.
std::string make_base_name();

// What names the objects of each new client: make_base_name unless a test put another maker here (one
// whose names no system takes makes every link fail to set up, for every user, root included).
using base_name_maker_t = std::string (*)();
base_name_maker_t& base_name_maker();

// How long the first answer after a start is awaited: $QUORVELRT_LINK_START_SECONDS, else 60 s.
std::chrono::milliseconds link_start_wait();

} // namespace QuorvelIntegration
