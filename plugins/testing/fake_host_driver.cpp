// The fake hosts' program and script driver.
#include "plugins/testing/fake_host_driver.h"

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <thread>

namespace fake_host {

// Plays a script of user actions against a fake host and logs what happens, flushing after each
// line. The outer run picks the log, has the host made around the driver, loads the plug-in, plays
// the script and unloads. Verbs either act at once or change state that show_message reads later.
// A failing verb throws out of the script loop, and the outer run logs the error and returns 1.
void driver_t::show(const std::string& line) { log_ << line << std::endl; }

bool driver_t::show_message(const std::string& caption, const std::string& text, bool ok_cancel)
{
    std::string shown = text;
    // Escapes each line end so that a message stays one log line. The next search starts at the
    // inserted backslash and cannot match the same place again.
    for (std::size_t at = shown.find('\n'); at != std::string::npos; at = shown.find('\n', at))
        shown.replace(at, 1, "\\n");
    show("message " + caption + " | " + shown + " | " + (ok_cancel ? "ok-cancel" : "ok"));
    return !ok_cancel || answer_ok_;
}

void driver_t::add_verb(const std::string& name, verb_t run) { verbs_[name] = std::move(run); }

void driver_t::run(std::istream& script)
{
    for (std::string line; std::getline(script, line);) {
        std::istringstream words(line);
        std::string verb;
        if (!(words >> verb) || verb[0] == '#')
            continue;
        // The host's own verbs are looked up first, so one that shares a name with a verb below
        // replaces it.
        if (const auto own = verbs_.find(verb); own != verbs_.end()) {
            own->second(words);
        } else if (verb == "answer") {
            std::string which;
            words >> which;
            // Any word but "cancel", even a missing one, means OK, and it holds until the next
            // answer line.
            answer_ok_ = which != "cancel";
        } else if (verb == "wait-file") {
            std::string path;
            double seconds = 0;
            words >> path >> seconds;
            const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
            // Running out of time is no error: the script goes on and the log says "missing". With
            // 0 seconds the file is still looked for.
            while (!std::filesystem::exists(path) && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            show(std::string("file ") + (std::filesystem::exists(path) ? "present " : "missing ") + path);
        } else if (verb == "move-file") {
            std::string from, to;
            words >> from >> to;
            std::filesystem::rename(from, to);
            show("moved " + from);
        } else if (verb == "kill-program") {
            std::string path;
            words >> path;
            pid_t pid = 0;
            std::ifstream(path) >> pid;
            siginfo_t ended{};
            // An unreadable file leaves pid at 0, and kill would take 0 or a negative number as a
            // process group, so the sign is tested first. WNOWAIT leaves the dead child to be
            // reaped.
            if (pid <= 0 || ::kill(pid, SIGKILL) != 0 || ::waitid(P_PID, id_t(pid), &ended, WEXITED | WNOWAIT) != 0)
                throw std::runtime_error("cannot kill the program of " + path);
            show("killed the program");
        } else {
            throw std::runtime_error("unknown script line: " + line);
        }
    }
}

int run(int argc, char** argv, const char* program, const std::function<std::unique_ptr<host_t>(driver_t&)>& make)
{
    if (argc < 3) {
        std::cerr << "usage: " << program << " <plug-in library> <script> [log]\n";
        return 2;
    }
    std::ofstream log_file;
    if (argc > 3)
        log_file.open(argv[3], std::ios::app);
    driver_t driver(argc > 3 ? static_cast<std::ostream&>(log_file) : std::cout);
    // Declared after the driver, so the host is destroyed while the driver still exists.
    std::unique_ptr<host_t> host = make(driver);
    try {
        host->load(argv[1]);
        std::ifstream script(argv[2]);
        if (!script)
            throw std::runtime_error(std::string("cannot read the script ") + argv[2]);
        driver.run(script);
        host->unload();
    } catch (const std::exception& error) {
        driver.show(std::string("error ") + error.what());
        // The error may come from load or from unload itself, so unload must bear being called
        // again.
        host->unload();
        return 1;
    }
    return 0;
}

} // namespace fake_host
