// The host link server: opening the link, the listener and its requests, the closing exchange.
#include "app/integration/integration.h"

#include <unistd.h>

#include <cstring>
#include <sstream>

#include <boost/interprocess/shared_memory_object.hpp>

#include "app/integration/integration_event.h"
#include "app/integration/membuf.h"

namespace dorevezuvi {

namespace bip = boost::interprocess;
using namespace QuorvelIntegration;
using iface::iptr;

// What the listener and the user-interface thread share: a request for the project data, a received scene
// waiting for its merge, and the link itself, which closures queued to the user-interface thread reach only
// while it exists.
struct integration_t::data_request_t {
    // The listener sets asked; the user-interface thread answers with written or failed; the
    // listener, once it has read the result or given up waiting, goes back to idle. A closure that
    // runs late finds the state no longer asked and does nothing.
    enum class state_t { idle, asked, written, failed };
    // Guards the two states, the bytes, the scene and its refusal. It is held only for short
    // hand-overs, not while a project is written or a scene merged.
    std::mutex lock;
    std::condition_variable changed;
    state_t state = state_t::idle;
    std::string bytes;
    // the scene (null when it could not be read, with the reason); written: merged, failed: not taken
    state_t scene_state = state_t::idle;
    iptr<i_model_object_t> scene;
    std::string scene_refusal;
    integration_t* link = nullptr; // user-interface thread only
};

namespace {

// A mapped transfer object of the link.
struct transfer_t {
    transfer_t(const std::string& name, bip::mode_t mode)
    {
        // Only the mapping has to last: the object's handle may close at the end of the
        // constructor. Opening throws when no object of this name exists.
        bip::shared_memory_object object(bip::open_only, name.c_str(), mode);
        region = bip::mapped_region(object, mode);
    }
    transfer_view_t view() const { return {static_cast<const char*>(region.get_address()), region.get_size()}; }
    bip::mapped_region region;
};

// A whole data block, copied out of its transfer object so that it can be read on the user-interface thread.
std::string copy_data_block(const transfer_view_t& transfer)
{
    transfer_header_t header{};
    if (transfer.size < sizeof header)
        throw invalid_transfer("the transfer object is shorter than its header");
    std::memcpy(&header, transfer.data, sizeof header);
    // A length of 0 means no project is sent. Just the header is copied, and serve_set_data()
    // recognises the block by that size.
    if (header.length == 0)
        return std::string(transfer.data, sizeof header);
    const transfer_payload_t payload = payload_of(transfer);
    return std::string(transfer.data, sizeof header + payload.length);
}

// Writes a data block of `bytes` into the transfer object the plug-in made for it.
void write_data_block(const std::string& transfer_name, const std::string& bytes)
{
    transfer_t transfer(transfer_name, bip::read_write);
    // Checked before the first write, so an object that is too small is left untouched: 1000 bytes
    // of data need the header's size plus 1000.
    if (transfer.region.get_size() < sizeof(transfer_header_t) + bytes.size())
        throw invalid_transfer("the transfer object holds " + std::to_string(transfer.region.get_size()) + " bytes, not " +
                               std::to_string(sizeof(transfer_header_t) + bytes.size()));
    const transfer_header_t header{std::uint32_t(project_data_version), 0, bytes.size()};
    auto* at = static_cast<char*>(transfer.region.get_address());
    std::memcpy(at, &header, sizeof header);
    std::memcpy(at + sizeof header, bytes.data(), bytes.size());
}

} // namespace

integration_t::message_queue_t::message_queue_t(const std::string& queue_name)
    : name(queue_name), queue(bip::open_only, queue_name.c_str())
{
}

integration_t::peer_check_t integration_t::parent_unchanged()
{
    // The parent's number is taken now and compared later. When the parent ends, the system gives
    // this process another one, getppid() changes and the check turns false; so this has to be
    // called while the host is still the parent.
    const pid_t parent = getppid();
    return [parent] { return getppid() == parent; };
}

integration_t::integration_t(const std::string& host_name, const std::string& base_name, link_controller_t& controller,
                             peer_check_t peer_alive)
    : scene_sync_t(controller), host_name_(host_name), base_name_(base_name), lock_name_(base_name + lock_word_suffix),
      peer_alive_(std::move(peer_alive)), data_request_(std::make_shared<data_request_t>())
{
    {
        bip::shared_memory_object object(bip::open_only, lock_name_.c_str(), bip::read_write);
        object.truncate(sizeof(std::uint32_t));
        lock_region_ = std::make_shared<bip::mapped_region>(object, bip::read_write);
        lock_word_ = static_cast<volatile std::uint32_t*>(lock_region_->get_address());
    }
    // queues_ is indexed with the queue_ constants, so the order of the suffixes has to match
    // them.
    for (const char* suffix : queue_suffixes)
        queues_.push_back(std::make_shared<message_queue_t>(base_name_ + suffix));
    data_request_->link = this;
    // Set before the thread starts: listen() clears it at its end, and a listener that ended at
    // once would otherwise be marked as running again.
    listening_ = true;
    listener_ = std::thread([this] { listen(); });
}

integration_t::~integration_t()
{
    // The order matters: the flag makes the listener's waits give up, clearing the link turns
    // closures still queued into no-ops, and only then is the thread woken and joined, while the
    // members it uses still exist.
    stopping_ = true;
    {
        std::lock_guard<std::mutex> hold(data_request_->lock);
        data_request_->link = nullptr;
        data_request_->changed.notify_all();
    }
    // the listener reads this queue; the stop ends it even when no plug-in is left to send anything
    link_wait_t while_listening;
    while_listening.peer_alive = [this] { return listening_.load(); };
    if (listening_)
        send_message(queues_[queue_client_requests]->queue, {link_stop, 0, 0}, while_listening);
    // A listener that has already ended still has to be joined; destroying a joinable std::thread
    // terminates the program.
    if (listener_.joinable())
        listener_.join();
}

void integration_t::log(const std::string& text) { manager.log_line("Host link: " + text); }

link_wait_t integration_t::peer_wait() const
{
    link_wait_t wait;
    wait.peer_alive = [this] { return !stopping_ && (!peer_alive_ || peer_alive_()); };
    return wait;
}

void integration_t::peer_has_gone(const std::string& during)
{
    closed_ = 1;
    log("the host application has ended " + during + "; the project stays open and can be saved");
    // The host removes the link's objects when it ends in order; one that is gone cannot, and nobody else
    // would until the machine restarts.
    if (peer_alive_ && !peer_alive_())
        remove_link_objects();
}

void integration_t::remove_link_objects()
{
    // Only the names go: mappings this process holds stay valid until they are released. A name
    // that is already gone makes remove() return false, not throw.
    bip::shared_memory_object::remove(lock_name_.c_str());
    bip::shared_memory_object::remove((base_name_ + transfer_suffix).c_str());
    for (const auto& queue : queues_)
        link_queue_t::remove(queue->name.c_str());
}

void integration_t::receive(int queue, link_message_t& message, const link_wait_t& wait)
{
    if (receive_message(queues_[queue]->queue, message, wait) != link_wait_result_t::done)
        throw peer_gone_t{};
}

void integration_t::answer(std::int32_t aux, std::uint64_t value)
{
    if (send_message(queues_[queue_application_answers]->queue, {link_done, aux, value}, peer_wait()) !=
        link_wait_result_t::done)
        throw peer_gone_t{};
}

void integration_t::queue_event(wxEvtHandler* target, wxEvent* event)
{
    // The event must be on the heap: wxQueueEvent() takes ownership of it, and without a target it
    // is deleted here.
    if (target)
        wxQueueEvent(target, event);
    else
        delete event;
}

void integration_t::listen()
{
    try {
        for (;;) {
            link_message_t message = link_unset_message;
            receive(queue_client_requests, message, peer_wait());
            // As an unsigned number a negative code turns into a very large one, -1 into
            // 4294967295, so the single range test below drops it too, without an answer.
            const auto code = std::uint32_t(message.code);
            if (code == link_stop)
                break;
            if (code > link_get_modified || code == link_done)
                continue;
            serve(message);
        }
    } catch (const peer_gone_t&) {
        if (!stopping_)
            peer_has_gone("while the link waited");
    }
    // Reached after a stop and after the peer has gone; the destructor's send stops waiting once
    // this is false.
    listening_ = false;
}

// One request. Whatever fails in it is logged and nothing is posted, but the plug-in, which waits for its
// answer, still gets one.
void integration_t::serve(const link_message_t& message)
{
    // Set before each answer that is sent here, so an error raised while sending does not lead to
    // a second one. An extra answer would stay in the queue for the next request.
    bool answered = false;
    try {
        switch (message.code) {
        case link_quit:
            // Before the answer and the event: a close() that follows from the quit then returns
            // at once instead of starting its own exchange.
            closed_ = 1;
            answered = true;
            answer(0, 0);
            queue_event(manager.link_event_target(), new wxIntegrationEvent(wxEVT_INTEGRATION_CLOSE));
            break;
        case link_set_data:
            serve_set_data();
            answered = true;
            answer(0, 0);
            break;
        case link_set_scene: {
            const bool taken = serve_set_scene();
            answered = true;
            answer(taken ? 0 : 1, 0);
            break;
        }
        case link_get_data:
            serve_get_data();
            answered = true;
            break;
        case link_frame_scene:
            queue_event(manager.link_event_target(), new wxIntegrationEvent(wxEVT_INTEGRATION_ZOOM));
            answered = true;
            answer(0, 0);
            break;
        case link_get_modified:
            answered = true;
            answer(manager.project_modified() ? 1 : 0, 0);
            break;
        }
    } catch (const std::exception& error) {
        log("request " + std::to_string(message.code) + " failed: " + error.what());
        if (!answered)
            answer(message.code == link_set_scene ? 1 : 0, 0);
    }
}

void integration_t::serve_set_data()
{
    std::string block;
    {
        // Mapped only for the copy: the closure runs later, when the transfer object may hold
        // something else.
        transfer_t transfer(base_name_ + transfer_suffix, bip::read_only);
        block = copy_data_block(transfer.view());
    }
    // A project is a graph of core nodes, which are made and set up on the user-interface thread only.
    wxEvtHandler* target = manager.link_event_target();
    if (!target)
        return;
    // The closure owns the block and a share of the request state, so both outlive this call and,
    // if need be, the link; the pointer read from the state is null once the link is destroyed.
    target->CallAfter([shared = data_request_, block = std::move(block), target] {
        integration_t* link = shared->link;
        if (!link)
            return;
        host_project_t project;
        try {
            const transfer_view_t view{block.data(), block.size()};
            if (block.size() == sizeof(transfer_header_t)) {
                project = link->build_default_project();
            } else {
                const transfer_payload_t payload = payload_of(view);
                // The stream starts without a buffer and therefore in a bad state; rdbuf()
                // attaches the buffer and clears that state.
                std::istream stream(nullptr);
                membuf_t buffer(payload.data, payload.length);
                stream.rdbuf(&buffer);
                project = read_project_data(stream, std::int32_t(payload.version), link->manager.object_factory());
            }
        } catch (const std::exception& error) {
            link->log(std::string("the host project could not be read, the open project stays: ") + error.what());
            return;
        }
        wxIntegrationEvent event(wxEVT_INTEGRATION_PROJECT);
        event.project_root = project.project_root;
        event.host_mesh_node = project.host_mesh_node;
        event.material_numbers = std::move(project.material_numbers);
        event.camera_nodes = std::move(project.camera_nodes);
        target->ProcessEvent(event);
    });
}

bool integration_t::serve_set_scene()
{
    iptr<i_model_object_t> scene;
    std::string refusal;
    try {
        transfer_t transfer(base_name_ + transfer_suffix, bip::read_only);
        scene = read_scene(transfer.view(), manager.object_factory());
    } catch (const std::exception& error) {
        log(std::string("the scene could not be read: ") + error.what());
        refusal = std::string("the scene could not be read: ") + error.what();
    }
    wxEvtHandler* target = manager.link_event_target();
    // Without a target there is no merge to wait for; the answer then tells only whether the scene
    // could be read.
    if (!target)
        return bool(scene);
    // The answer says whether the scene was taken, so the merge on the user-interface thread is awaited.
    using state_t = data_request_t::state_t;
    auto& request = *data_request_;
    {
        // The request is filled in before the closure is queued; otherwise the user-interface
        // thread could look first, find nothing asked and leave the listener waiting.
        std::lock_guard<std::mutex> hold(request.lock);
        request.scene_state = state_t::asked;
        request.scene = scene;
        request.scene_refusal = refusal;
    }
    target->CallAfter([shared = data_request_] {
        if (shared->link)
            shared->link->serve_scene_request();
    });
    std::unique_lock<std::mutex> hold(request.lock);
    while (request.scene_state == state_t::asked) {
        request.changed.wait_for(hold, link_wait_slice);
        // A result can come in just as the slice ends, so the stop and the peer are looked at only
        // while the request is still open. Going back to idle withdraws it before the throw.
        if (request.scene_state == state_t::asked && (stopping_ || (peer_alive_ && !peer_alive_()))) {
            request.scene_state = state_t::idle;
            request.scene = nullptr;
            throw peer_gone_t{};
        }
    }
    const bool taken = request.scene_state == state_t::written;
    request.scene_state = state_t::idle;
    request.scene = nullptr;
    return taken;
}

void integration_t::serve_scene_request()
{
    using state_t = data_request_t::state_t;
    auto& request = *data_request_;
    wxIntegrationEvent event(wxEVT_INTEGRATION_SCENE);
    {
        // The lock is released before the event is processed, so a long merge does not keep the
        // listener from looking at the stop and the peer.
        std::lock_guard<std::mutex> hold(request.lock);
        if (request.scene_state != state_t::asked)
            return;
        event.model_object = request.scene;
        event.refusal = request.scene_refusal;
    }
    bool taken = false;
    if (wxEvtHandler* target = manager.link_event_target()) {
        target->ProcessEvent(event);
        // A null scene is passed to the handlers with its refusal but does not count as taken; a
        // scene counts unless a handler vetoes it.
        taken = event.model_object && event.IsAllowed();
    }
    std::lock_guard<std::mutex> hold(request.lock);
    if (request.scene_state == state_t::asked)
        request.scene_state = taken ? state_t::written : state_t::failed;
    request.changed.notify_all();
}

void integration_t::refuse_scene_request()
{
    std::lock_guard<std::mutex> hold(data_request_->lock);
    if (data_request_->scene_state == data_request_t::state_t::asked)
        data_request_->scene_state = data_request_t::state_t::failed;
    data_request_->changed.notify_all();
}

void integration_t::serve_get_data()
{
    // The live project belongs to the user-interface thread: it writes the data while the listener waits.
    using state_t = data_request_t::state_t;
    auto& request = *data_request_;
    {
        std::lock_guard<std::mutex> hold(request.lock);
        request.state = state_t::asked;
        request.bytes.clear();
    }
    if (wxEvtHandler* target = manager.link_event_target())
        target->CallAfter([shared = data_request_] {
            if (shared->link)
                shared->link->serve_data_request();
        });
    std::string bytes;
    {
        std::unique_lock<std::mutex> hold(request.lock);
        while (request.state == state_t::asked) {
            request.changed.wait_for(hold, link_wait_slice);
            if (request.state == state_t::asked && (stopping_ || (peer_alive_ && !peer_alive_()))) {
                request.state = state_t::idle;
                throw peer_gone_t{};
            }
        }
        const bool written = request.state == state_t::written;
        request.state = state_t::idle;
        if (!written)
            throw std::runtime_error("the project data could not be written");
        bytes.swap(request.bytes);
    }
    // Tested before the first answer, so an oversized project is answered by serve() with a value
    // of 0, like other failures, and no size is announced.
    if (bytes.size() >= payload_limit)
        throw std::runtime_error("the project data is too large for the link: " + std::to_string(bytes.size()) + " bytes");

    // First of two answers: the full size of the block, header included, so that the plug-in can
    // size the transfer object. The second, after the writing, ends the request.
    answer(0, sizeof(transfer_header_t) + bytes.size());
    // the plug-in sends one message once it has made the transfer object
    link_message_t made = link_unset_message;
    receive(queue_client_requests, made, peer_wait());
    // The destructor's stop comes through the same queue and can arrive in place of the plug-in's
    // message.
    if (made.code == link_stop || stopping_) {
        answer(0, 0);
        throw peer_gone_t{};
    }
    try {
        write_data_block(base_name_ + transfer_suffix, bytes);
    } catch (const std::exception& error) {
        log(std::string("the project data could not be handed over: ") + error.what());
    }
    answer(0, 0);
}

// Runs from the queued closure or from the wait in close(), whichever comes first; the other finds
// the state no longer asked and returns. The lock is free while the project is written, because
// the project belongs to this thread alone.
void integration_t::serve_data_request()
{
    using state_t = data_request_t::state_t;
    auto& request = *data_request_;
    {
        std::lock_guard<std::mutex> hold(request.lock);
        if (request.state != state_t::asked)
            return;
    }
    std::string bytes;
    bool written = true;
    try {
        bytes = write_current_project_data();
    } catch (const std::exception& error) {
        log(std::string("the project data could not be written: ") + error.what());
        written = false;
    }
    std::lock_guard<std::mutex> hold(request.lock);
    if (request.state == state_t::asked) {
        request.bytes = std::move(bytes);
        request.state = written ? state_t::written : state_t::failed;
    }
    request.changed.notify_all();
}

std::string integration_t::write_current_project_data()
{
    std::ostringstream stream(std::ios::binary);
    write_project_data(stream, project_data_version, manager.root_graph(), host_mesh_node(), material_number_map(),
                       camera_nodes());
    return stream.str();
}

host_project_t integration_t::build_default_project() { return build_host_project(manager, host_name_); }

void integration_t::close()
{
    if (closed())
        return;
    // The plug-in may hold the lock word in a request of its own that waits for the project data, which
    // this thread writes: it is served between the tries. A plug-in that quits meanwhile keeps the word until
    // the application has ended, so a link closed meanwhile ends the wait.
    link_wait_t lock_wait;
    lock_wait.peer_alive = [this] {
        serve_data_request();
        // a scene that arrives while the window goes is not merged into it
        refuse_scene_request();
        return !closed() && (!peer_alive_ || peer_alive_());
    };
    // The wait ends without the word in two cases: the link was closed meanwhile, which needs no
    // message, or the host is gone.
    if (take_lock_word(lock_word_, lock_wait) != link_wait_result_t::done) {
        if (!closed())
            peer_has_gone("before the project data could be handed over");
        return;
    }
    // Gives the word back on every way out from here, the early returns and exceptions included; a
    // kept word would block the plug-in's next request.
    struct give_back_t {
        volatile std::uint32_t* word;
        ~give_back_t() { give_back_lock_word(word); }
    } give_back{lock_word_};
    closed_ = 1;

    std::string bytes;
    try {
        bytes = write_current_project_data();
        if (bytes.size() >= payload_limit)
            throw std::runtime_error("too large for the link: " + std::to_string(bytes.size()) + " bytes");
    } catch (const std::exception& error) {
        log(std::string("the project data could not be written; the host keeps what it had: ") + error.what());
        return;
    }
    link_wait_t wait;
    // Unlike peer_wait(), this ignores stopping_; only the end of the host cuts the exchange
    // short.
    wait.peer_alive = peer_alive_;
    auto& to_plug_in = queues_[queue_application_requests]->queue;
    auto& from_plug_in = queues_[queue_client_answers]->queue;
    link_message_t reply = link_unset_message;
    // The handshake has four steps: quit with the full size, the plug-in's reply, done after the
    // writing, a last reply. The || stops at the first that fails.
    if (send_message(to_plug_in, {link_quit, 0, sizeof(transfer_header_t) + bytes.size()}, wait) !=
            link_wait_result_t::done ||
        receive_message(from_plug_in, reply, wait) != link_wait_result_t::done) {
        peer_has_gone("while the project data was handed over");
        return;
    }
    // A failed write is logged and done is sent all the same, so the plug-in is not left waiting
    // for it.
    try {
        write_data_block(base_name_ + transfer_suffix, bytes);
    } catch (const std::exception& error) {
        log(std::string("the project data could not be handed over: ") + error.what());
    }
    if (send_message(to_plug_in, {link_done, 0, 0}, wait) != link_wait_result_t::done ||
        receive_message(from_plug_in, reply, wait) != link_wait_result_t::done)
        peer_has_gone("while the project data was handed over");
}

} // namespace dorevezuvi
