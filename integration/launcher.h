// Finding the installed application through its version files and starting it joined to a link.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace QuorvelIntegration {

class i_host_t;

// The twelve version-file names, in the order they are tried.
extern const char* const version_file_names[12];

// The common application-data folder: $QUORVELRT_COMMON_DIR, else $XDG_DATA_HOME, else $HOME/.local/share;
// only absolute paths count, so empty when none is set.
std::string common_data_folder();
// That folder + "/Ostrand/QuorvelRT/Versions"; empty when there is no common folder.
std::string versions_folder();

// Line 1 of a version file: exactly three decimal tokens, cut at white space and punctuation, reading 1, 2, 4.
bool version_line_accepted(const std::string& line);
// The install folder a version file names: line 1 accepted and line 2 an absolute path; else nothing.
std::optional<std::string> parse_version_file(const std::string& contents);
// The program inside an install folder: folder + "/quorvelrt".
std::string program_in_folder(const std::string& folder);
// A program the plug-ins start: an absolute regular executable file that neither group nor others may change.
bool program_acceptable(const std::string& path);
// The first acceptable program named by the version files of `folder`, in the files' order; empty when none.
std::string find_application(const std::string& folder);

// The architecture argument after "-ha".
const char* build_architecture();

// Holds one program and at most one process started from it.
class process_launcher_t {
public:
    process_launcher_t() = default;
    process_launcher_t(const process_launcher_t&) = delete;
    process_launcher_t& operator=(const process_launcher_t&) = delete;
    ~process_launcher_t();

    void set_program(const std::string& program);
    void set_arguments(const std::vector<std::string>& arguments);
    const std::string& program() const { return program_; }
    const std::vector<std::string>& arguments() const { return arguments_; }

    // Starts the program; false while a process is held or when it cannot be started.
    bool launch();
    bool has_process() const;
    pid_t process_id() const;
    // Whether the held process still runs. A process seen to have ended is reaped but stays held until it is
    // forgotten, so every operation under way sees the same answer.
    bool running();
    // Waits for the held process to end (the exit wait, then SIGTERM, then SIGKILL after the kill wait),
    // reaps it and forgets it; nothing when no process is held.
    void wait_for_exit();
    // Forgets a process that has ended or is to be abandoned: it is ended and reaped as wait_for_exit does.
    void forget() { wait_for_exit(); }
    // Ends the held process at once (SIGTERM, then SIGKILL after the kill wait), reaps it and forgets it.
    void terminate();

    // How long a quitting application is given, and how long after SIGTERM before SIGKILL.
    void set_exit_waits(std::chrono::milliseconds exit_wait, std::chrono::milliseconds kill_wait);

private:
    bool wait_until_ended(std::chrono::milliseconds limit);

    mutable std::mutex lock_;
    pid_t pid_ = 0;
    bool ended_ = false;
    std::string program_;
    std::vector<std::string> arguments_;
    std::chrono::milliseconds exit_wait_{30000};
    std::chrono::milliseconds kill_wait_{5000};
};

// The address shown when the application is missing or cannot be started; a setting of the plug-ins.
void set_download_page(const std::string& address);
const std::string& download_page();

// Finds the program, sets the launcher's program and arguments and starts it; true when it runs. Every
// failure has been shown to the user through show_message.
bool launch_application(i_host_t& host, const std::string& base_name, process_launcher_t& launcher);

} // namespace QuorvelIntegration
