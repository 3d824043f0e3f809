// A host for the end-to-end test of the link: it makes the link's objects, starts the real application as a
// plug-in does and plays the plug-in's side of the wire, each exchange under the lock word. Every step it has
// passed is one line on its output, and the first check that fails ends it with "failed: " and the reason.
//
//   host_link_peer <program> <frame file> closes   the default project, a scene refused for its counts, the
//                                                  picture of a quad, the project
//                                                  data fetched, sent back and fetched again, then the
//                                                  application is closed by the user and hands its data over
//   host_link_peer <program> <frame file> killed   the default project, then a fetch that stops half-way: the
//                                                  test ends this process there with SIGKILL
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "app/integration/link_peer_testing.h"

extern char** environ;

namespace {

using namespace dorevezuvi::testing;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr int to_plug_in = queue_application_requests, from_plug_in = queue_client_answers,
              requests = queue_client_requests, answers = queue_application_answers;

struct check_failed {
    std::string reason;
};
void check(bool condition, const std::string& reason)
{
    if (!condition)
        throw check_failed{reason};
}
void say(const std::string& line) { std::cout << line << std::endl; }
std::string text(const link_message_t& m)
{
    return "{" + std::to_string(m.code) + ", " + std::to_string(m.aux) + ", " + std::to_string(m.value) + "}";
}

// The application, started as the client starts it and reaped here.
struct application_t {
    application_t(const std::string& program, const std::string& base)
    {
        std::vector<std::string> texts = {program, "-t", "-shm", base, "-h", "Rhino", "-hv", "7", "-ha", "x64"};
        std::vector<char*> argv;
        for (auto& t : texts)
            argv.push_back(&t[0]);
        argv.push_back(nullptr);
        check(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) == 0,
              "the application could not be started");
    }
    // The exit status once the process has ended within the limit; -1 otherwise.
    int wait_for_exit(std::chrono::seconds limit)
    {
        const auto until = std::chrono::steady_clock::now() + limit;
        int status = 0;
        while (std::chrono::steady_clock::now() < until) {
            const pid_t ended = waitpid(pid, &status, WNOHANG);
            if (ended == pid) {
                pid = 0;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(20ms);
        }
        return -1;
    }
    ~application_t()
    {
        if (pid != 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    pid_t pid = 0;
};

struct peer_t {
    scripted_plug_in_t plug_in;

    // One exchange started by the plug-in: the lock word is held from before its first message until
    // after its last answer.
    template <class Exchange>
    auto exchange(Exchange&& steps)
    {
        check(take_lock_word(plug_in.lock_word(), scripted_plug_in_t::within(60s)) == link_wait_result_t::done,
              "the lock word stayed taken");
        struct give_back_t {
            volatile std::uint32_t* word;
            ~give_back_t() { give_back_lock_word(word); }
        } give_back{plug_in.lock_word()};
        return steps();
    }
    link_message_t ask(link_message_t message, std::chrono::seconds limit = 20s)
    {
        plug_in.send(requests, message);
        const link_message_t answer = plug_in.receive(answers, limit);
        check(answer.code == link_done, "request " + std::to_string(message.code) + " got " + text(answer));
        return answer;
    }
    void send_data(const std::string& block, std::chrono::seconds limit = 20s)
    {
        exchange([&] {
            plug_in.make_transfer(block);
            ask({link_set_data, 0, 0}, limit);
            bip::shared_memory_object::remove((plug_in.base + transfer_suffix).c_str());
        });
    }
    // Whether the application took the scene, as its answer says.
    bool send_scene(const iface::iptr<i_scene_t>& scene)
    {
        return exchange([&] {
            plug_in.make_transfer(data_block(scene_stream_version, scene_stream(scene)));
            const bool taken = ask({link_set_scene, 0, 0}).aux == 0;
            bip::shared_memory_object::remove((plug_in.base + transfer_suffix).c_str());
            return taken;
        });
    }
    std::int32_t modified_flag()
    {
        return exchange([&] { return ask({link_get_modified, 0, 0}).aux; });
    }
    // The application's data block, checked: header 66052 and a length that accounts for every byte.
    std::string fetch_data()
    {
        return exchange([&] {
            const link_message_t size = ask({link_get_data, 0, 0});
            check(announced_size_acceptable(size.value), "the data's size is " + std::to_string(size.value));
            plug_in.make_transfer(std::string(size.value, '\0'));
            ask({link_done, 0, 0});
            std::string block = plug_in.read_transfer();
            bip::shared_memory_object::remove((plug_in.base + transfer_suffix).c_str());
            check_block(block);
            return block;
        });
    }
    static void check_block(const std::string& block)
    {
        check(data_block_well_formed(block.data(), block.size()), "a data block whose length is not its size");
        transfer_header_t header{};
        std::memcpy(&header, block.data(), sizeof header);
        check(header.version == application_data_version, "a data block of version " + std::to_string(header.version));
    }
};

// A colour PFM as the application's test frame writes it, rows from the top.
struct picture_t {
    int width = 0, height = 0;
    std::vector<float> rgb;
    const float* at(int x, int y) const { return &rgb[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3]; }
};

picture_t read_pfm(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::string magic;
    picture_t picture;
    float scale = 0;
    in >> magic >> picture.width >> picture.height >> scale;
    in.get();
    check(in && magic == "PF" && scale < 0 && picture.width > 0 && picture.height > 0, "no colour PFM in " + file.string());
    picture.rgb.resize(std::size_t(picture.width) * std::size_t(picture.height) * 3);
    for (int row = picture.height - 1; row >= 0; --row)
        in.read(reinterpret_cast<char*>(&picture.rgb[std::size_t(row) * std::size_t(picture.width) * 3]),
                std::streamsize(std::size_t(picture.width) * 3 * sizeof(float)));
    check(bool(in), "a short PFM in " + file.string());
    return picture;
}

// Sends the scene and waits for the first picture rendered after it.
picture_t rendered(peer_t& peer, const fs::path& frame, const iface::iptr<i_scene_t>& scene)
{
    std::error_code ignored;
    fs::remove(frame, ignored);
    check(peer.send_scene(scene), "the application did not take the scene");
    const auto until = std::chrono::steady_clock::now() + 120s;
    while (!fs::exists(frame)) {
        check(std::chrono::steady_clock::now() < until, "no picture was rendered within 120 s");
        std::this_thread::sleep_for(50ms);
    }
    return read_pfm(frame);
}

// The scene of the quad without the quad: its camera alone.
iface::iptr<i_scene_t> camera_only(const iface::iptr<i_scene_t>& scene)
{
    auto bare = make<scene_t>();
    for (const auto& child : iface::query<i_group_t>(scene)->children())
        if (!iface::query<i_instance_t>(child))
            iface::query<i_group_t>(bare)->children().insert(child);
    bare->camera() = scene->camera();
    return bare;
}

void the_default_project(peer_t& peer)
{
    peer.send_data(empty_data_block, 60s); // the first request waits until the application listens
    say("default project sent");
    const std::string block = peer.fetch_data();
    check(block.find("Rhino Model") != std::string::npos, "the default project has no \"Rhino Model\"");
    check(peer.modified_flag() == 0, "a new host project counts as modified");
    say("default project");
}

void closes(peer_t& peer, const std::string& program, const fs::path& frame)
{
    application_t application(program, peer.plug_in.base);
    say("application " + std::to_string(application.pid));
    the_default_project(peer);
    // The driving test may hold the next scene back until the user has answered what is on the screen: a
    // box about the refused scene that came up over an open dialog would take the answer meant for that
    // dialog (QUORVEL_PEER_GO_FILE names a file whose existence lets the host go on).
    if (const char* go = std::getenv("QUORVEL_PEER_GO_FILE")) {
        say("waiting");
        const auto until = std::chrono::steady_clock::now() + 120s;
        while (!fs::exists(go)) {
            check(std::chrono::steady_clock::now() < until, "nobody let the host go on");
            std::this_thread::sleep_for(20ms);
        }
    }
    // a quad whose triangles have one material index too many
    auto refused = quad_scene();
    for (const auto& child : iface::query<i_group_t>(refused)->children())
        if (auto instance = iface::query<i_instance_t>(child))
            instance->geometry()->material_indices().push_back(0);
    check(!peer.send_scene(refused), "a scene whose counts disagree was taken");
    say("scene refused");
    // the quad in front of the camera renders: at its centre the picture is finite, not black, and unlike
    // the camera's picture of the empty scene there
    const auto quad = quad_scene();
    const picture_t empty = rendered(peer, frame, camera_only(quad));
    const picture_t with_quad = rendered(peer, frame, quad);
    check(empty.width == with_quad.width && empty.height == with_quad.height, "the pictures differ in size");
    const float* seen = with_quad.at(with_quad.width / 2, with_quad.height / 2);
    const float* before = empty.at(empty.width / 2, empty.height / 2);
    float brightness = 0, difference = 0;
    for (int c = 0; c < 3; ++c) {
        check(std::isfinite(seen[c]), "a pixel that is no number at the quad's centre");
        brightness += seen[c];
        difference += std::fabs(seen[c] - before[c]);
    }
    std::ostringstream values;
    values << "quad (" << seen[0] << ", " << seen[1] << ", " << seen[2] << "), empty scene (" << before[0] << ", "
           << before[1] << ", " << before[2] << ")";
    check(brightness > 0.01f && difference > 0.01f, "the quad does not show at its centre: " + values.str());
    say("rendered: " + values.str());
    check(peer.modified_flag() == 1, "a merged scene does not count as modified");

    // the data handed out reopens as the same project. The editor writes a graph's nodes in the order of
    // their addresses, so the reopened project writes the same objects in another order: the same length,
    // the same host objects. Written twice without a reopening between, the bytes are the same (below).
    const std::string data = peer.fetch_data();
    peer.send_data(data);
    const std::string again = peer.fetch_data(); // served on the user-interface thread after the reopening
    check(peer.modified_flag() == 0, "a reopened project counts as modified");
    check(again.size() == data.size() && again.find("Rhino Model") != std::string::npos &&
              again.find("Front") != std::string::npos && again.find("Grey") != std::string::npos,
          "the reopened project's data is not the project that was sent (" + std::to_string(data.size()) + " and " +
              std::to_string(again.size()) + " bytes)");
    say("reopened, " + std::to_string(data.size()) + " bytes");

    // the user closes the application: the receive thread takes its data
    say("ready to close");
    const link_message_t announced = peer.plug_in.receive(to_plug_in, 90s);
    check(announced.code == link_quit && announced_size_acceptable(announced.value),
          "the closing application announced " + text(announced));
    peer.plug_in.make_transfer(std::string(announced.value, '\0'));
    peer.plug_in.send(from_plug_in, {link_done, 0, 0});
    const link_message_t written = peer.plug_in.receive(to_plug_in);
    check(written.code == link_done, "the data was announced written with " + text(written));
    const std::string handed = peer.plug_in.read_transfer();
    peer.plug_in.send(from_plug_in, {link_done, 0, 0});
    peer_t::check_block(handed);
    check(handed == again, "the closing data differs from the data of the same project fetched before");
    const int status = application.wait_for_exit(30s);
    check(status == 0, "the application ended with " + std::to_string(status));
    bip::shared_memory_object::remove((peer.plug_in.base + transfer_suffix).c_str());
    say("closed, data handed back");
}

void killed(peer_t& peer, const std::string& program)
{
    application_t application(program, peer.plug_in.base);
    say("application " + std::to_string(application.pid));
    the_default_project(peer);
    check(take_lock_word(peer.plug_in.lock_word(), scripted_plug_in_t::within()) == link_wait_result_t::done,
          "the lock word stayed taken");
    peer.plug_in.send(requests, {link_get_data, 0, 0});
    const link_message_t size = peer.plug_in.receive(answers);
    check(size.code == link_done, "the fetch got " + text(size));
    say("mid-exchange");
    for (;;)
        pause(); // the test ends this process here
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::cerr << "usage: host_link_peer <program> <frame file> closes|killed\n";
        return 2;
    }
    const std::string program = argv[1], scenario = argv[3];
    try {
        peer_t peer;
        say("base " + peer.plug_in.base);
        if (scenario == "closes")
            closes(peer, program, argv[2]);
        else if (scenario == "killed")
            killed(peer, program);
        else
            throw check_failed{"no scenario " + scenario};
    } catch (const check_failed& failure) {
        say("failed: " + failure.reason);
        return 1;
    } catch (const std::exception& error) {
        say(std::string("failed: ") + error.what());
        return 1;
    }
    say("passed");
    return 0;
}
