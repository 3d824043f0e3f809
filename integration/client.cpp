// The host-link client: its named objects, the exchanges it starts, the receive thread that takes the data
// of an application closing by itself, and the rule that a dead or silent application fails the operation
// under way instead of freezing the host.
#include "integration/client.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <ostream>
#include <streambuf>
#include <system_error>

#include <boost/interprocess/shared_memory_object.hpp>
#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>

#include "integration/interfaces.h"
#include "integration/message.h"
#include "integration/text.h"
#include "object_model/basic_serializer.h"

namespace QuorvelIntegration {

namespace bip = boost::interprocess;

namespace {

constexpr std::size_t header_size = sizeof(transfer_header_t);

// A stream buffer that appends to a byte vector, so the scene is copied once, into the transfer object.
class vector_buffer_t : public std::streambuf {
public:
    explicit vector_buffer_t(std::vector<char>& bytes) : bytes_(bytes) {}

protected:
    std::streamsize xsputn(const char* data, std::streamsize count) override
    {
        bytes_.insert(bytes_.end(), data, data + count);
        return count;
    }
    int_type overflow(int_type c) override
    {
        if (!traits_type::eq_int_type(c, traits_type::eof()))
            bytes_.push_back(traits_type::to_char_type(c));
        return traits_type::not_eof(c);
    }

private:
    std::vector<char>& bytes_;
};

struct vector_stream_t : std::ostream {
    explicit vector_stream_t(std::vector<char>& bytes) : std::ostream(nullptr), buffer(bytes) { rdbuf(&buffer); }
    vector_buffer_t buffer;
};

// A transfer object made by the client: create-only, read-write, of exactly `size` bytes, mapped.
bip::mapped_region make_transfer(const std::string& name, std::uint64_t size)
{
    bip::shared_memory_object object(bip::create_only, name.c_str(), bip::read_write,
                                     bip::permissions(link_permissions));
    object.truncate(bip::offset_t(size));
    return bip::mapped_region(object, bip::read_write);
}

const wchar_t* const application_gone_text =
    L"The Quorvel RT application has ended unexpectedly.\nThe data it last handed over is kept.";
const wchar_t* const application_silent_text =
    L"The Quorvel RT application did not answer in time and has been stopped.\n"
    L"The data it last handed over is kept.";
const wchar_t* const scene_refused_text =
    L"The Quorvel RT application did not take the scene.\nIts window says why.";
const wchar_t* const bad_answer_text =
    L"The Quorvel RT application gave an answer that cannot be used.\nThe data it last handed over is kept.";

// A base name as make_base_name makes them.
bool looks_like_base_name(const std::string& text)
{
    if (text.size() != 36)
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphen ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

bool link_object_suffix(const std::string& suffix)
{
    if (suffix == lock_word_suffix || suffix == transfer_suffix)
        return true;
    for (const char* queue_suffix : queue_suffixes)
        if (suffix == queue_suffix)
            return true;
    return false;
}

// The base names of the link objects that some process has mapped, as far as /proc shows them: a link lives
// while its client or its application runs, and both keep the lock word and the queues mapped for as long.
// Nothing when some process's mappings cannot be read (it may use any link) or when processes of other pid
// namespaces, which this /proc does not show, may share /dev/shm.
std::optional<std::set<std::string>> mapped_base_names()
{
    std::error_code error;
    if (std::filesystem::read_symlink("/proc/self/ns/pid", error) != "pid:[4026531836]")
        return std::nullopt;
    std::set<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string pid = entry.path().filename().string();
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream maps(entry.path() / "maps");
        // a process that ended meanwhile maps nothing; any other that cannot be read counts as a user
        if (!maps && std::filesystem::exists(entry.path(), error))
            return std::nullopt;
        for (std::string line; std::getline(maps, line);) {
            const std::size_t at = line.find("/dev/shm/");
            if (at == std::string::npos)
                continue;
            const std::string name = line.substr(at + 9, 36);
            if (looks_like_base_name(name))
                found.insert(name);
        }
    }
    return found;
}

// The objects of one link, each held under a write lease while it is removed. The kernel grants such a
// lease only while no other open file refers to the object (a mapping holds one), in whatever process or
// namespace, so a link whose every object is leased has no user left.
class leased_link_t {
public:
    enum class state_t { unused, in_use, unknown };

    explicit leased_link_t(const std::vector<std::string>& names)
    {
        for (const auto& name : names) {
            state_ = lease("/dev/shm/" + name);
            if (state_ != state_t::unused)
                return;
        }
    }
    ~leased_link_t()
    {
        for (int descriptor : descriptors_) {
            ::fcntl(descriptor, F_SETLEASE, F_UNLCK);
            ::close(descriptor);
        }
    }
    leased_link_t(const leased_link_t&) = delete;
    leased_link_t& operator=(const leased_link_t&) = delete;

    state_t state() const { return state_; }

private:
    state_t lease(const std::string& path)
    {
        const int descriptor = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (descriptor < 0) {
            if (errno == ENOENT)
                return state_t::unused;
            // leased by another sweep at this moment
            return errno == EWOULDBLOCK ? state_t::in_use : state_t::unknown;
        }
        // A process that opens the object while it is leased breaks the lease with a signal to this one: one
        // that is ignored unless handled, rather than SIGIO, which would end the host.
        if (::fcntl(descriptor, F_SETSIG, SIGURG) != 0) {
            ::close(descriptor);
            return state_t::unknown;
        }
        if (::fcntl(descriptor, F_SETLEASE, F_WRLCK) != 0) {
            const int error = errno;
            ::close(descriptor);
            return error == EAGAIN || error == EBUSY ? state_t::in_use : state_t::unknown;
        }
        descriptors_.push_back(descriptor);
        return state_t::unused;
    }

    std::vector<int> descriptors_;
    state_t state_ = state_t::unused;
};

} // namespace

std::vector<std::string> remove_leftover_links(std::chrono::seconds settle)
{
    namespace fs = std::filesystem;
    std::map<std::string, std::vector<std::string>> objects;
    std::set<std::string> recent;
    const auto now = std::chrono::system_clock::now();
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/dev/shm", error)) {
        const std::string name = entry.path().filename().string();
        if (name.size() <= 36 || !looks_like_base_name(name.substr(0, 36)) || !link_object_suffix(name.substr(36)))
            continue;
        struct stat info;
        if (::lstat(entry.path().c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid())
            continue;
        const std::string base = name.substr(0, 36);
        const auto changed = std::chrono::system_clock::from_time_t(info.st_mtime);
        if (changed + settle > now)
            recent.insert(base);
        objects[base].push_back(name);
    }
    // Where leases cannot be had, /proc tells the users, when it shows them all.
    std::optional<std::optional<std::set<std::string>>> mapped;
    std::vector<std::string> removed;
    for (const auto& [base, names] : objects) {
        if (recent.count(base))
            continue;
        const leased_link_t leased(names);
        if (leased.state() == leased_link_t::state_t::in_use)
            continue;
        if (leased.state() == leased_link_t::state_t::unknown) {
            if (!mapped)
                mapped = mapped_base_names();
            if (!*mapped || (*mapped)->count(base))
                continue;
        }
        for (const auto& name : names)
            bip::shared_memory_object::remove(name.c_str());
        removed.push_back(base);
    }
    return removed;
}

std::string make_base_name() { return boost::uuids::to_string(boost::uuids::random_generator()()); }

base_name_maker_t& base_name_maker()
{
    static base_name_maker_t maker = make_base_name;
    return maker;
}

std::chrono::milliseconds link_start_wait()
{
    if (const char* text = std::getenv("QUORVELRT_LINK_START_SECONDS")) {
        char* end = nullptr;
        const double seconds = std::strtod(text, &end);
        if (end != text && *end == '\0' && seconds > 0 && seconds < 24 * 3600)
            return std::chrono::milliseconds(std::int64_t(seconds * 1000));
    }
    return std::chrono::seconds(60);
}

shm_remover_t::shm_remover_t(std::string name) : name_(std::move(name))
{
    bip::shared_memory_object::remove(name_.c_str());
}

shm_remover_t::~shm_remover_t()
{
    if (!name_.empty())
        bip::shared_memory_object::remove(name_.c_str());
}

void shm_remover_t::remove_now()
{
    bip::shared_memory_object::remove(name_.c_str());
    name_.clear();
}

client_t::message_queue_t::message_queue_t(const std::string& queue_name) : name(queue_name)
{
    link_queue_t::remove(name.c_str());
    queue = std::make_unique<link_queue_t>(bip::create_only, name.c_str(), queue_capacity, queue_message_size,
                                           bip::permissions(link_permissions));
}

client_t::message_queue_t::~message_queue_t()
{
    queue.reset();
    link_queue_t::remove(name.c_str());
}

client_t::locks_t::locks_t(client_t& client, bool with_section) : client_(client)
{
    client_.take_lock_word();
    if (with_section) {
        try {
            client_.section_->lock();
        } catch (...) {
            give_back_lock_word(client_.lock_word_);
            throw;
        }
        section_held_ = true;
    }
}

client_t::locks_t::~locks_t()
{
    if (section_held_)
        client_.section_->unlock();
    give_back_lock_word(client_.lock_word_);
}

struct client_t::held_messages_t {
    std::mutex lock;
    std::vector<const wchar_t*> texts;
};

client_t::client_t(i_host_t* host)
    : host_(host), launcher_(std::make_shared<process_launcher_t>()), base_name_(base_name_maker()()),
      lock_name_(base_name_ + lock_word_suffix), data_(header_size, 0),
      held_messages_(std::make_shared<held_messages_t>()), section_(std::make_unique<std::mutex>())
{
    // a host that ended without destroying its client, and its application that ended after it, left these
    try {
        remove_leftover_links();
    } catch (const std::exception&) {
    }
    {
        bip::shared_memory_object lock(bip::create_only, lock_name_.c_str(), bip::read_write,
                                       bip::permissions(link_permissions));
        try {
            lock.truncate(sizeof(std::uint32_t));
            lock_region_ = std::make_shared<bip::mapped_region>(lock, bip::read_write);
        } catch (...) {
            bip::shared_memory_object::remove(lock_name_.c_str());
            throw;
        }
    }
    lock_word_ = static_cast<volatile std::uint32_t*>(lock_region_->get_address());
    *lock_word_ = 0;
    try {
        for (const char* suffix : queue_suffixes)
            queues_.push_back(std::make_shared<message_queue_t>(base_name_ + suffix));
        start_receiver();
    } catch (...) {
        queues_.clear();
        bip::shared_memory_object::remove(lock_name_.c_str());
        throw;
    }
}

client_t::~client_t()
{
    take_lock_word();
    {
        std::lock_guard<std::mutex> hold(*section_);
        try {
            if (launcher_->has_process())
                quit();
        } catch (const exchange_failed_t& failure) {
            report_failure(failure);
        } catch (const std::exception&) {
            // the client goes whatever the quit met; the application is not left behind
            launcher_->terminate();
        }
    }
    stop_receiver();
    give_back_lock_word(lock_word_);
    bip::shared_memory_object::remove(lock_name_.c_str());
    lock_region_.reset();
    queues_.clear();
    launcher_.reset();
}

i_client_t* create_client(i_host_t* host) { return new client_t(host); }

void client_t::release() { delete this; }

void client_t::start_receiver()
{
    receiver_stopping_ = false;
    try {
        receive_thread_ = std::thread([this] { receive_loop(); });
    } catch (const std::system_error&) {
        throw std::runtime_error("cannot create thread");
    }
}

void client_t::stop_receiver()
{
    receiver_stopping_ = true;
    // The stop wakes the thread at once; the flag ends it within a slice also when the queue cannot take it.
    link_wait_t once;
    once.peer_alive = [] { return false; };
    if (queues_.size() == 4)
        send_message(queue(queue_application_requests), {link_stop, 0, 0}, once);
    if (receive_thread_.joinable())
        receive_thread_.join();
}

void client_t::renew_queues()
{
    stop_receiver();
    // The old queues go first: each takes its name with it. Queues that cannot be made again leave the
    // client without any until a later render makes them.
    queues_.clear();
    for (const char* suffix : queue_suffixes)
        queues_.push_back(std::make_shared<message_queue_t>(base_name_ + suffix));
    queues_suspect_ = false;
    start_receiver();
}

void client_t::hold_message(const wchar_t* text)
{
    std::lock_guard<std::mutex> hold(held_messages_->lock);
    held_messages_->texts.push_back(text);
}

void client_t::show_held_messages()
{
    std::vector<const wchar_t*> texts;
    {
        std::lock_guard<std::mutex> hold(held_messages_->lock);
        texts.swap(held_messages_->texts);
    }
    for (const wchar_t* text : texts)
        show_message(host_->get_window(), L"Error", text, message_ok);
}

void client_t::take_lock_word()
{
    for (;;) {
        // Only a running application may hold the word; one that died in its closing exchange left it
        // taken, and then it is taken back from nobody.
        link_wait_t wait;
        wait.peer_alive = [this] { return launcher_->running(); };
        if (QuorvelIntegration::take_lock_word(lock_word_, wait) == link_wait_result_t::done)
            return;
        give_back_lock_word(lock_word_);
    }
}

void client_t::set_empty_block() { data_.assign(header_size, 0); }

link_wait_t client_t::application_wait() const
{
    link_wait_t wait;
    wait.peer_alive = [launcher = launcher_] { return launcher->running(); };
    if (first_answer_)
        wait.deadline = std::chrono::steady_clock::now() + link_start_wait();
    return wait;
}

void client_t::send_request(link_message_t message)
{
    // An application seen gone is sent nothing: a queue it died waiting on is not to be touched again.
    if (!launcher_->running())
        throw exchange_failed_t{exchange_failed_t::gone};
    const link_wait_result_t sent = send_message(queue(queue_client_requests), message, application_wait());
    if (sent == link_wait_result_t::peer_gone)
        throw exchange_failed_t{exchange_failed_t::gone};
    if (sent == link_wait_result_t::timed_out)
        throw exchange_failed_t{exchange_failed_t::silent};
}

link_message_t client_t::wait_for_answer()
{
    link_message_t answer = link_unset_message;
    const link_wait_result_t received = receive_message(queue(queue_application_answers), answer, application_wait());
    if (received == link_wait_result_t::peer_gone)
        throw exchange_failed_t{exchange_failed_t::gone};
    if (received == link_wait_result_t::timed_out)
        throw exchange_failed_t{exchange_failed_t::silent};
    first_answer_ = false;
    if (answer.code != link_done)
        throw exchange_failed_t{exchange_failed_t::bad_answer};
    return answer;
}

void client_t::report_failure(const exchange_failed_t& failure)
{
    first_answer_ = false;
    const wchar_t* text = bad_answer_text;
    if (failure.kind == exchange_failed_t::scene_refused) {
        text = scene_refused_text;
    } else if (failure.kind == exchange_failed_t::gone) {
        text = application_gone_text;
        launcher_->forget();
        queues_suspect_ = true;
    } else if (failure.kind == exchange_failed_t::silent) {
        text = application_silent_text;
        launcher_->terminate();
        queues_suspect_ = true;
    }
    show_message(host_->get_window(), L"Error", text, message_ok);
}

void client_t::send_app_data()
{
    if (!launcher_->has_process())
        return;
    shm_remover_t remover(transfer_name());
    {
        bip::mapped_region region = make_transfer(transfer_name(), data_.size());
        std::memcpy(region.get_address(), data_.data(), data_.size());
    }
    send_request({link_set_data, 0, 0});
    wait_for_answer();
}

bool client_t::send_scene(void* document)
{
    if (!launcher_->has_process())
        return false;
    std::vector<char> stream;
    bool with_camera = false;
    {
        iface::iptr<i_model_object_t> scene = host_->create_scene(document);
        const auto scene_root = iface::query<i_scene_t>(scene);
        with_camera = scene_root && scene_root->camera();
        auto out = std::make_shared<vector_stream_t>(stream);
        iface::make_writer(out, std::int32_t(scene_stream_version))
            ->write_object(iface::query<iface::i_serializable_t>(scene));
    }
    if (stream.size() >= payload_limit)
        throw exchange_failed_t{exchange_failed_t::bad_answer};
    shm_remover_t remover(transfer_name());
    {
        bip::mapped_region region = make_transfer(transfer_name(), header_size + stream.size());
        const transfer_header_t header{scene_stream_version, 0, stream.size()};
        auto* at = static_cast<char*>(region.get_address());
        std::memcpy(at, &header, header_size);
        if (!stream.empty())
            std::memcpy(at + header_size, stream.data(), stream.size());
    }
    send_request({link_set_scene, 0, 0});
    // the application says in the answer when its project did not take the scene
    if (wait_for_answer().aux != 0)
        throw exchange_failed_t{exchange_failed_t::scene_refused};
    return with_camera;
}

void client_t::request_app_data()
{
    if (!launcher_->has_process())
        return;
    send_request({link_get_data, 0, 0});
    const std::uint64_t size = wait_for_answer().value;
    // An answer of 0 is a fetch the application could not serve; it waits for nothing more.
    if (size == 0)
        throw exchange_failed_t{exchange_failed_t::bad_answer};

    // The application waits for one message once it has answered with a size, so it gets one even when
    // the size is refused or the object cannot be made; it then fails to open or fill the object and logs it.
    shm_remover_t remover(transfer_name());
    std::optional<bip::mapped_region> region;
    std::optional<bip::interprocess_exception> making_failed;
    if (announced_size_acceptable(size)) {
        try {
            region = make_transfer(transfer_name(), size);
        } catch (const bip::interprocess_exception& error) {
            making_failed = error;
        }
    }
    send_request({link_done, 0, 0});
    wait_for_answer();
    if (making_failed)
        throw *making_failed;
    if (!region || !data_block_well_formed(region->get_address(), region->get_size()))
        throw exchange_failed_t{exchange_failed_t::bad_answer};
    const auto* bytes = static_cast<const unsigned char*>(region->get_address());
    data_.assign(bytes, bytes + region->get_size());
}

void client_t::frame_scene()
{
    if (!launcher_->has_process())
        return;
    send_request({link_frame_scene, 0, 0});
    wait_for_answer();
}

void client_t::quit()
{
    try {
        request_app_data();
    } catch (const exchange_failed_t& failure) {
        if (failure.application_gone())
            throw;
        // the application still runs and is told to quit; the block stays as it was
        report_failure(failure);
    }
    send_request({link_quit, 0, 0});
    wait_for_answer();
    launcher_->wait_for_exit();
}

bool client_t::fetch_data()
{
    show_held_messages();
    locks_t locks(*this, true);
    try {
        request_app_data();
    } catch (const exchange_failed_t& failure) {
        report_failure(failure);
    }
    return data_.size() > header_size;
}

bool client_t::load_data(void* context)
{
    show_held_messages();
    locks_t locks(*this, false);
    set_empty_block();
    const bool loaded = host_->load_data(context, data_);
    // A block whose header does not account for every byte after it is not kept.
    if (!loaded || !data_block_well_formed(data_.data(), data_.size())) {
        set_empty_block();
        return false;
    }
    return true;
}

bool client_t::save_data(void* context)
{
    show_held_messages();
    locks_t locks(*this, false);
    return host_->save_data(context, data_);
}

void client_t::reset()
{
    show_held_messages();
    locks_t locks(*this, true);
    set_empty_block();
    try {
        send_app_data();
        frame_scene();
    } catch (const exchange_failed_t& failure) {
        report_failure(failure);
    }
}

void client_t::update(void* document)
{
    show_held_messages();
    locks_t locks(*this, true);
    if (!launcher_->has_process())
        return;
    try {
        send_app_data();
        // A scene that brings its camera is seen through it, as a render shows it: framing would move it.
        const bool with_camera = send_scene(document);
        if (data_.size() == header_size && !with_camera)
            frame_scene();
    } catch (const exchange_failed_t& failure) {
        report_failure(failure);
    }
}

bool client_t::clear(void* document)
{
    show_held_messages();
    locks_t locks(*this, true);
    if (show_message(host_->get_window(), L"Warning",
                     L"You are about to clean all Quorvel RT data from this file.\n"
                     L"You will loose all the work done inside Quorvel RT",
                     message_ok | message_cancel) != message_ok)
        return false;
    set_empty_block();
    try {
        send_app_data();
        send_scene(document);
        frame_scene();
    } catch (const exchange_failed_t& failure) {
        report_failure(failure);
    }
    return true;
}

void client_t::render(void* document)
{
    show_held_messages();
    locks_t locks(*this, false);
    // An application found dead is reported and then started anew, as when none runs; one that this
    // render started itself is not started again, so that a program that cannot live is not started for ever.
    for (bool started_here = false;;) {
        // The receive thread, stopped and started again here, enters the section in a closing exchange.
        if (queues_suspect_ && !launcher_->has_process()) {
            try {
                renew_queues();
            } catch (...) {
                queues_.clear();
                throw;
            }
        }
        std::lock_guard<std::mutex> section(*section_);
        try {
            bool started_without_data = false;
            if (!launcher_->has_process()) {
                if (!launch_application(*host_, base_name_, *launcher_))
                    return;
                started_here = true;
                first_answer_ = true;
                send_app_data();
                started_without_data = data_.size() == header_size;
            }
            send_scene(document);
            if (started_without_data && host_->get_name() == "Shade3D" && launcher_->has_process())
                frame_scene();
            return;
        } catch (const exchange_failed_t& failure) {
            report_failure(failure);
            if (started_here || failure.kind != exchange_failed_t::gone)
                return;
        }
    }
}

void client_t::close()
{
    show_held_messages();
    locks_t locks(*this, true);
    try {
        if (launcher_->has_process())
            quit();
    } catch (const exchange_failed_t& failure) {
        report_failure(failure);
    }
}

void client_t::receive_loop()
{
    for (;;) {
        link_message_t message = link_unset_message;
        link_wait_t until_stopped;
        until_stopped.peer_alive = [this] { return !receiver_stopping_; };
        if (receive_message(queue(queue_application_requests), message, until_stopped) != link_wait_result_t::done ||
            message.code == link_stop)
            return;
        if (message.code != link_quit)
            continue;
        try {
            closing_exchange(message.value);
        } catch (const std::exception&) {
            // nothing the closing exchange meets may end the host; the block stays as it was
        }
    }
}

// The application closes by itself and hands over its data. Whatever goes wrong, the exchange is answered
// to its end so that the application can finish, and the block is replaced only by a whole data block.
void client_t::closing_exchange(std::uint64_t size)
{
    link_wait_t wait;
    wait.peer_alive = [this] { return launcher_->running() && !receiver_stopping_; };
    const wchar_t* failure = nullptr;
    const pid_t application = launcher_->process_id();

    shm_remover_t remover(transfer_name());
    std::optional<bip::mapped_region> region;
    if (announced_size_acceptable(size)) {
        try {
            region = make_transfer(transfer_name(), size);
        } catch (const bip::interprocess_exception&) {
        }
    }
    link_message_t written = link_unset_message;
    if (send_message(queue(queue_client_answers), {link_done, 0, 0}, wait) != link_wait_result_t::done ||
        receive_message(queue(queue_application_requests), written, wait) != link_wait_result_t::done) {
        failure = application_gone_text;
    } else if (written.code == link_stop) {
        // the client is being destroyed: its own stop came first
        failure = application_gone_text;
    } else if (!region || !data_block_well_formed(region->get_address(), region->get_size())) {
        failure = bad_answer_text;
    }

    std::lock_guard<std::mutex> hold(*section_);
    // Gone before the application is let go or forgotten: the host's next operation may make a new transfer
    // object of this name as soon as it sees no application. The mapping stays readable.
    remover.remove_now();
    // held before the application is forgotten, so the host's first operation that finds none shows it
    if (failure)
        hold_message(failure);
    if (failure != application_gone_text) {
        if (!failure) {
            const auto* bytes = static_cast<const unsigned char*>(region->get_address());
            data_.assign(bytes, bytes + region->get_size());
        }
        send_message(queue(queue_client_answers), {link_done, 0, 0}, wait);
        launcher_->wait_for_exit();
    } else if (launcher_->process_id() == application) {
        // Not yet seen gone by the host. The lock word it died holding is taken back by the host's next
        // operation (nothing that runs holds it); given back from here, it could release the word that such
        // an operation has meanwhile taken back for itself, or forget an application it has started.
        launcher_->forget();
        queues_suspect_ = true;
    }
}

} // namespace QuorvelIntegration
