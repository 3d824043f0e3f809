// A stand-in application for the plug-ins' tests, installed as "quorvelrt" and found through a test version
// file. It opens the link named after "-shm", records every request and every transfer into the folder
// $QUORVEL_RECORDER_DIR, answers as the application does, and hands over the data block in
// <folder>/blob for a data request and for the closing exchange, which SIGUSR1 starts.
//
// Files in the folder: "argv" (one argument a line, written first), "pid", "log" (one line per event:
// "request code aux value", "transfer n size" with the bytes in "transfer-n", "closing size", "exit"), and
// the optional "script", whose lines change the answers:
//   answer <request code> <code> <aux> <value>   answer that request so (a data request whose value is not
//                                                 0 still waits for the next message and writes the blob)
//   hang <request code>                           record that request and never answer again
//   flood <request code> <n>                      answer that request n times, log "flooding" first (past ten
//                                                 answers the send waits for room that never comes)
//   close-announce <value>                        the size the closing exchange announces
//   close-hang                                    announce the closing exchange, log "hanging", then never go on
//   lock-exit <request code> <queue index>        on that request remove the script (so that the recorder
//                                                 started next answers plainly), log "locking <queue index>",
//                                                 take that queue's own mutex and _exit holding it
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <boost/interprocess/mapped_region.hpp>
#include <boost/interprocess/shared_memory_object.hpp>

#include "integration/link_protocol.h"
#include "integration/testing/queue_mutex.h"

namespace {

namespace bip = boost::interprocess;
using namespace QuorvelIntegration;

std::atomic<bool> close_requested{false};

void on_close_signal(int) { close_requested = true; }

struct recorder_t {
    std::string folder, base;
    pid_t parent = getppid();
    std::vector<std::unique_ptr<link_queue_t>> queues;
    bip::mapped_region lock_region;
    std::map<int, link_message_t> answers;
    std::optional<int> hang_on;
    std::map<int, int> floods;
    std::optional<std::uint64_t> close_announce;
    bool close_hang = false;
    std::map<int, int> lock_exits;
    int transfers = 0;

    void log(const std::string& line)
    {
        std::ofstream(folder + "/log", std::ios::app) << line << "\n";
    }

    std::string blob()
    {
        std::ifstream in(folder + "/blob", std::ios::binary);
        if (in)
            return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        const std::string payload = "QVRECORD";
        const transfer_header_t header{application_data_version, 0, payload.size()};
        return std::string(reinterpret_cast<const char*>(&header), sizeof header) + payload;
    }

    // Read again before every request and the closing exchange, so a test can change it as it goes.
    void read_script()
    {
        answers.clear();
        hang_on.reset();
        floods.clear();
        close_announce.reset();
        close_hang = false;
        lock_exits.clear();
        std::ifstream in(folder + "/script");
        for (std::string line; std::getline(in, line);) {
            std::istringstream words(line);
            std::string verb;
            words >> verb;
            if (verb == "answer") {
                int request = 0;
                link_message_t answer{};
                words >> request >> answer.code >> answer.aux >> answer.value;
                answers[request] = answer;
            } else if (verb == "hang") {
                int request = 0;
                words >> request;
                hang_on = request;
            } else if (verb == "flood") {
                int request = 0, count = 0;
                words >> request >> count;
                floods[request] = count;
            } else if (verb == "close-hang") {
                close_hang = true;
            } else if (verb == "lock-exit") {
                int request = 0, queue = 0;
                words >> request >> queue;
                lock_exits[request] = queue;
            } else if (verb == "close-announce") {
                std::uint64_t value = 0;
                words >> value;
                close_announce = value;
            }
        }
    }

    link_wait_t while_parent_lives() const
    {
        link_wait_t wait;
        wait.peer_alive = [parent = parent] { return getppid() == parent && !close_requested; };
        return wait;
    }

    bool send(int queue, link_message_t message)
    {
        link_wait_t wait;
        const pid_t owner = parent;
        wait.peer_alive = [owner] { return getppid() == owner; };
        return send_message(*queues[queue], message, wait) == link_wait_result_t::done;
    }
    bool receive(int queue, link_message_t& message)
    {
        link_wait_t wait;
        const pid_t owner = parent;
        wait.peer_alive = [owner] { return getppid() == owner; };
        return receive_message(*queues[queue], message, wait) == link_wait_result_t::done;
    }

    void record_transfer()
    {
        bip::shared_memory_object object(bip::open_only, (base + transfer_suffix).c_str(), bip::read_only);
        bip::mapped_region region(object, bip::read_only);
        const int n = ++transfers;
        std::ofstream(folder + "/transfer-" + std::to_string(n), std::ios::binary)
            .write(static_cast<const char*>(region.get_address()), std::streamsize(region.get_size()));
        log("transfer " + std::to_string(n) + " " + std::to_string(region.get_size()));
    }

    void write_blob()
    {
        const std::string bytes = blob();
        bip::shared_memory_object object(bip::open_only, (base + transfer_suffix).c_str(), bip::read_write);
        bip::mapped_region region(object, bip::read_write);
        std::memcpy(region.get_address(), bytes.data(), std::min(bytes.size(), region.get_size()));
    }

    // Ends this process inside the window that a kill may hit in any message: the queue's mutex taken, as
    // its own send and receive take it, and never given back.
    [[noreturn]] void lock_queue_and_exit(int queue)
    {
        std::remove((folder + "/script").c_str());
        testing::queue_mutex_t mutex(base + queue_suffixes[queue]);
        log("locking " + std::to_string(queue));
        mutex.lock();
        ::_exit(0);
    }

    // One request; false when the recorder is to end.
    bool serve(const link_message_t& request)
    {
        read_script();
        log("request " + std::to_string(request.code) + " " + std::to_string(request.aux) + " " +
            std::to_string(request.value));
        if (const auto lock_exit = lock_exits.find(request.code); lock_exit != lock_exits.end())
            lock_queue_and_exit(lock_exit->second);
        if (hang_on && *hang_on == request.code) {
            for (;;)
                std::this_thread::sleep_for(link_wait_slice);
        }
        if (const auto flood = floods.find(request.code); flood != floods.end()) {
            log("flooding");
            for (int i = 0; i < flood->second; ++i)
                if (!send(queue_application_answers, {link_done, 0, 0}))
                    return false;
            return true;
        }
        const auto scripted = answers.find(request.code);
        switch (request.code) {
        case link_quit:
            send(queue_application_answers, {link_done, 0, 0});
            return false;
        case link_set_data:
        case link_set_scene:
            try {
                record_transfer();
            } catch (const std::exception& error) {
                log(std::string("transfer failed: ") + error.what());
            }
            break;
        case link_get_data: {
            link_message_t answer{link_done, 0, std::uint64_t(blob().size())};
            if (scripted != answers.end())
                answer = scripted->second;
            send(queue_application_answers, answer);
            if (answer.value == 0)
                return true;
            link_message_t made = link_unset_message;
            if (!receive(queue_client_requests, made))
                return false;
            log("request " + std::to_string(made.code) + " " + std::to_string(made.aux) + " " +
                std::to_string(made.value));
            try {
                write_blob();
            } catch (const std::exception& error) {
                log(std::string("data not handed over: ") + error.what());
            }
            send(queue_application_answers, {link_done, 0, 0});
            return true;
        }
        case link_frame_scene:
        case link_get_modified:
            break;
        default:
            return true;
        }
        send(queue_application_answers, scripted != answers.end() ? scripted->second : link_message_t{link_done, 0, 0});
        return true;
    }

    void closing_exchange()
    {
        auto* word = static_cast<volatile std::uint32_t*>(lock_region.get_address());
        link_wait_t wait;
        const pid_t owner = parent;
        wait.peer_alive = [owner] { return getppid() == owner; };
        if (take_lock_word(word, wait) != link_wait_result_t::done)
            return;
        read_script();
        const std::uint64_t size = close_announce ? *close_announce : blob().size();
        log("closing " + std::to_string(size));
        link_message_t reply = link_unset_message;
        if (send(queue_application_requests, {link_quit, 0, size}) && close_hang) {
            // said once out of the queue, so that a test killing us now leaves no queue locked
            log("hanging");
            for (;;)
                std::this_thread::sleep_for(link_wait_slice);
        }
        if (receive(queue_client_answers, reply)) {
            try {
                write_blob();
            } catch (const std::exception& error) {
                log(std::string("data not handed over: ") + error.what());
            }
            if (send(queue_application_requests, {link_done, 0, 0}))
                receive(queue_client_answers, reply);
        }
        give_back_lock_word(word);
    }

    int run()
    {
        // transfers of an earlier recorder in the same folder are kept
        while (std::ifstream(folder + "/transfer-" + std::to_string(transfers + 1)))
            ++transfers;
        bip::shared_memory_object lock(bip::open_only, (base + lock_word_suffix).c_str(), bip::read_write);
        lock_region = bip::mapped_region(lock, bip::read_write);
        for (const char* suffix : queue_suffixes)
            queues.push_back(std::make_unique<link_queue_t>(bip::open_only, (base + suffix).c_str()));
        for (;;) {
            link_message_t request = link_unset_message;
            const link_wait_result_t got = receive_message(*queues[queue_client_requests], request, while_parent_lives());
            if (got != link_wait_result_t::done) {
                if (close_requested) {
                    closing_exchange();
                    break;
                }
                if (getppid() != parent)
                    break;
                continue;
            }
            if (request.code == link_stop || !serve(request))
                break;
        }
        log("exit");
        return 0;
    }
};

} // namespace

int main(int argc, char** argv)
{
    const char* folder = std::getenv("QUORVEL_RECORDER_DIR");
    if (!folder || !*folder) {
        std::cerr << "quorvelrt (link recorder): QUORVEL_RECORDER_DIR is not set\n";
        return 2;
    }
    // Handled before the pid is written: a test signals as soon as it can read it.
    struct sigaction action {};
    action.sa_handler = on_close_signal;
    sigaction(SIGUSR1, &action, nullptr);
    recorder_t recorder;
    recorder.folder = folder;
    {
        std::ofstream out(recorder.folder + "/argv.tmp");
        for (int i = 0; i < argc; ++i)
            out << argv[i] << "\n";
    }
    std::ofstream(recorder.folder + "/pid") << getpid() << "\n";
    std::rename((recorder.folder + "/argv.tmp").c_str(), (recorder.folder + "/argv").c_str());
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "-shm") == 0)
            recorder.base = argv[i + 1];
    try {
        return recorder.run();
    } catch (const std::exception& error) {
        recorder.log(std::string("failed: ") + error.what());
        return 1;
    }
}
