// A frame-scene request through the client (both locks, the send, the answer awaited in slices) against a
// plain ping-pong of 16-byte messages over two Boost queues, both with the same peer process: this program,
// started by the client as its application through a version file.
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>
#include <boost/interprocess/mapped_region.hpp>
#include <boost/interprocess/shared_memory_object.hpp>

#include "integration/client.h"
#include "integration/interfaces.h"
#include "integration/scene_classes.h"

namespace QuorvelIntegration {

// One executable plays both ends of the link: main becomes the peer when it finds -shm among its
// arguments and runs the benchmarks otherwise. The first benchmark to call link() builds the
// shared link_t, whose render makes the client start this program again as its application. That
// one peer then serves both benchmarks, the client's queues on its main thread and the plain pair
// on a second. client_probe_t is the friend through which the timed loop reaches the client's
// private locks and exchange.
struct client_probe_t {
    static void frame_scene(client_t& client)
    {
        // Held until the function returns, so giving the locks back is part of the measured time.
        client_t::locks_t locks(client, true);
        client.frame_scene();
    }
};

} // namespace QuorvelIntegration

namespace {

namespace bip = boost::interprocess;
namespace fs = std::filesystem;
using namespace QuorvelIntegration;

// Both processes derive the name from the base name alone, so nothing more has to be passed to the
// peer.
std::string ping_name(const std::string& base) { return base + "-bench-ping"; }
std::string pong_name(const std::string& base) { return base + "-bench-pong"; }

// The peer: answers the client's requests as the application does, and echoes the plain queue.
int run_peer(const std::string& base)
{
    std::vector<std::unique_ptr<link_queue_t>> queues;
    for (const char* suffix : queue_suffixes)
        queues.push_back(std::make_unique<link_queue_t>(bip::open_only, (base + suffix).c_str()));
    bip::message_queue ping(bip::open_only, ping_name(base).c_str());
    bip::message_queue pong(bip::open_only, pong_name(base).c_str());
    std::thread echo([&] {
        char message[16];
        bip::message_queue::size_type received = 0;
        unsigned priority = 0;
        for (;;) {
            ping.receive(message, sizeof message, received, priority);
            // A first byte of 4 ends the thread without an echo; any other message goes back
            // unchanged.
            if (message[0] == 4)
                return;
            pong.send(message, sizeof message, 0);
        }
    });
    const pid_t parent = getppid();
    link_wait_t wait;
    // A process whose parent dies gets a new parent, so the changed id ends the waits of a peer
    // left alone.
    wait.peer_alive = [parent] { return getppid() == parent; };
    for (;;) {
        link_message_t request = link_unset_message;
        if (receive_message(*queues[queue_client_requests], request, wait) != link_wait_result_t::done)
            break;
        if (request.code == link_get_data) {
            send_message(*queues[queue_application_answers], {link_done, 0, 16}, wait);
            // The transfer object must exist before open_only can succeed, so it is opened only
            // after the client's next message. That message overwrites the request, and the tests
            // below judge its code.
            receive_message(*queues[queue_client_requests], request, wait);
            bip::shared_memory_object object(bip::open_only, (base + transfer_suffix).c_str(), bip::read_write);
            bip::mapped_region region(object, bip::read_write);
            std::memset(region.get_address(), 0, 16);
        }
        // A quit is answered before the loop ends; a stop ends it unanswered.
        if (request.code != link_done && request.code != link_stop)
            send_message(*queues[queue_application_answers], {link_done, 0, 0}, wait);
        if (request.code == link_quit || request.code == link_stop)
            break;
    }
    // The echo thread blocks in receive with no time limit, so it needs this message before the
    // join can return.
    const char stop[16] = {4};
    ping.send(stop, sizeof stop, 0);
    echo.join();
    return 0;
}

struct empty_host_t final : i_host_t {
    std::string get_name() override { return "Bench"; }
    std::string get_version() override { return "1"; }
    void* get_window() override { return nullptr; }
    bool load_data(void*, std::vector<unsigned char>&) override { return true; }
    bool save_data(void*, const std::vector<unsigned char>&) override { return true; }
    iface::iptr<i_model_object_t> create_scene(void*) override { return make<scene_t, i_model_object_t>(); }
    void release() override {}
};

// The client, its running peer and the plain queues, made once.
struct link_t {
    fs::path folder;
    empty_host_t host;
    client_t* client = nullptr;
    std::unique_ptr<bip::message_queue> ping, pong;

    link_t()
    {
        char pattern[] = "/tmp/quorvel-bench-XXXXXX";
        folder = ::mkdtemp(pattern);
        const fs::path install = folder / "install";
        fs::create_directories(install);
        // The link is resolved first because /proc/self/exe means the program of whichever process
        // follows it.
        fs::create_symlink(fs::read_symlink("/proc/self/exe"), install / "quorvelrt");
        const fs::path versions = folder / "Ostrand/QuorvelRT/Versions";
        fs::create_directories(versions);
        std::ofstream(versions / version_file_names[0]) << "1.2.4\n" << install.string() << "\n";
        ::setenv("QUORVELRT_COMMON_DIR", folder.c_str(), 1);

        client = new client_t(&host);
        const std::string base = client->base_name();
        bip::message_queue::remove(ping_name(base).c_str());
        bip::message_queue::remove(pong_name(base).c_str());
        // Both queues must exist before the render below, since the peer opens them with open_only
        // as it starts.
        ping = std::make_unique<bip::message_queue>(bip::create_only, ping_name(base).c_str(), 10, 16);
        pong = std::make_unique<bip::message_queue>(bip::create_only, pong_name(base).c_str(), 10, 16);
        void* document = nullptr;
        client->render(&document);
        // render returns nothing, so a failed start shows only here.
        if (!client->launcher().has_process())
            throw std::runtime_error("the peer did not start");
    }
    ~link_t()
    {
        // A copy, because the names are still needed after the client is released.
        const std::string base = client->base_name();
        client->release();
        ping.reset();
        pong.reset();
        bip::message_queue::remove(ping_name(base).c_str());
        bip::message_queue::remove(pong_name(base).c_str());
        fs::remove_all(folder);
    }
};

link_t& link()
{
    // Built on first use, so the peer, which never calls link(), does not start a peer of its own.
    static link_t made;
    return made;
}

void frame_scene_through_the_client(benchmark::State& state)
{
    client_t& client = *link().client;
    for (auto _ : state)
        client_probe_t::frame_scene(client);
}

void plain_ping_pong(benchmark::State& state)
{
    link_t& made = link();
    // The first byte must not be 4, which would stop the echo. One message is under way at a time,
    // so the ten places never fill.
    char message[16] = {6};
    bip::message_queue::size_type received = 0;
    unsigned priority = 0;
    for (auto _ : state) {
        made.ping->send(message, sizeof message, 0);
        made.pong->receive(message, sizeof message, received, priority);
    }
}

// Wall-clock time counts the wait for the other process, which this thread's CPU time would miss.
BENCHMARK(frame_scene_through_the_client)->UseRealTime();
BENCHMARK(plain_ping_pong)->UseRealTime();
BENCHMARK(frame_scene_through_the_client)->UseRealTime()->Name("frame_scene_through_the_client/again");
BENCHMARK(plain_ping_pong)->UseRealTime()->Name("plain_ping_pong/again");

} // namespace

int main(int argc, char** argv)
{
    // The bound guarantees a value after -shm: with "-t -shm BASE", i = 2 matches and argv[3] is
    // the base name.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "-shm") == 0)
            return run_peer(argv[i + 1]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
