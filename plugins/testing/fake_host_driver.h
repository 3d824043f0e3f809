// What the fake hosts share: the program around them (arguments, log, loading, unloading, errors) and the
// script of user actions, read line by line. The shared verbs are
//   answer <ok|cancel>           how the user answers the next message boxes that ask
//   wait-file <path> <seconds>   wait until a file exists (for the application's frame)
//   move-file <from> <to>        rename a file, so that the next wait sees a fresh one
//   kill-program <pid file>      kill -9 the process whose id the file holds (the application, a child of
//                                the host) and wait until it has died, leaving it for the plug-in to reap
// and each host adds its own. Blank lines and lines starting with '#' are passed over. Every event goes to
// the log, one line each.
#pragma once

#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <sstream>
#include <string>

namespace fake_host {

// The rest of a script line after its verb.
using verb_t = std::function<void(std::istringstream& words)>;

class driver_t {
public:
    explicit driver_t(std::ostream& log) : log_(log) {}

    void show(const std::string& line);
    // Logs "message <caption> | <text, its line ends written \n> | ok" (or "ok-cancel"); true when the user
    // chose OK, which a box with OK alone always gets.
    bool show_message(const std::string& caption, const std::string& text, bool ok_cancel);

    void add_verb(const std::string& name, verb_t run);
    // Runs every line; an unknown verb ends the script with an exception.
    void run(std::istream& script);

private:
    std::ostream& log_;
    std::map<std::string, verb_t> verbs_;
    bool answer_ok_ = true;
};

// One fake host: it registers its verbs with the driver when made.
class host_t {
public:
    virtual ~host_t() = default;
    virtual void load(const std::string& plugin) = 0;
    // Safe to call when nothing, or nothing more, is loaded.
    virtual void unload() = 0;
};

// The program: <program> <plug-in library> <script> [log]. Loads the plug-in, runs the script and unloads
// it; whatever fails is logged as "error <what>", the plug-in is unloaded and the exit status is 1.
int run(int argc, char** argv, const char* program, const std::function<std::unique_ptr<host_t>(driver_t&)>& make);

} // namespace fake_host
