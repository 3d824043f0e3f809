// Version files, the program check and the process launcher on posix_spawn and waitpid.
#include "integration/launcher.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "integration/host.h"
#include "integration/message.h"
#include "integration/text.h"

// Finds the installed application through its version files, checks the program and runs it as a
// child process. launch_application joins the steps: it searches the versions folder, hands
// program and arguments to the launcher, then starts it. In the launcher, `pid_` and `ended_` are
// shared under `lock_`; a zero `pid_` means no process, and `ended_` means the child is gone but
// its id is still held. That id stays until wait_for_exit or terminate clears it, and only then
// can launch succeed again.
extern char** environ;

namespace QuorvelIntegration {

// The search follows this order and stops at the first usable install, so plain names win over
// demo ones. Names for other platforms are tried as well.
const char* const version_file_names[12] = {
    "quorvelrt-linux64.ver",           "quorvelrt-win32.ver",           "quorvelrt-osx64.ver",
    "quorvelrt-tarvo-linux64.ver",     "quorvelrt-tarvo-win32.ver",     "quorvelrt-tarvo-osx64.ver",
    "quorvelrt-demo-linux64.ver",      "quorvelrt-demo-win32.ver",      "quorvelrt-demo-osx64.ver",
    "quorvelrt-demo-tarvo-linux64.ver", "quorvelrt-demo-tarvo-win32.ver", "quorvelrt-demo-tarvo-osx64.ver",
};

namespace {

// An unset, empty or relative value gives an empty string, which lets the caller fall through to
// its next choice.
std::string absolute_environment(const char* name)
{
    const char* value = std::getenv(name);
    return value && value[0] == '/' ? std::string(value) : std::string();
}

// A version file holds two short lines; more than this is not read.
constexpr std::size_t version_file_limit = 64 * 1024;

// Follows symbolic links. Asking for a regular file keeps out directories and also pipes, whose
// opening could block.
bool regular_file(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string read_start_of_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string contents(version_file_limit, '\0');
    in.read(&contents[0], std::streamsize(contents.size()));
    // Cuts the zero fill down to the bytes really read; a file that cannot be opened gives an
    // empty string.
    contents.resize(std::size_t(in.gcount()));
    return contents;
}

// One line without its terminator (LF or CR LF); false when there is no line left.
bool next_line(const std::string& text, std::size_t& position, std::string& line)
{
    // Text that ends in a line feed yields no extra empty line. In "1.2.4\r\n/opt/q\n" the first
    // call gives "1.2.4" and moves to 7, the second gives "/opt/q" and moves to 14, and the third
    // returns false.
    if (position >= text.size())
        return false;
    std::size_t end = text.find('\n', position);
    std::size_t stop = end == std::string::npos ? text.size() : end;
    line.assign(text, position, stop - position);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    position = end == std::string::npos ? text.size() : end + 1;
    return true;
}

// Takes digits only, so a sign or letter is refused, while leading zeros pass: "004" is 4.
bool decimal_token(const std::string& token, unsigned long& value)
{
    if (token.empty())
        return false;
    // Held at a ceiling that no wanted number reaches, so long tokens cannot overflow.
    const unsigned long ceiling = 1000000;
    value = 0;
    for (char c : token) {
        if (c < '0' || c > '9')
            return false;
        value = std::min(ceiling, value * 10 + unsigned(c - '0'));
    }
    return true;
}

} // namespace

std::string common_data_folder()
{
    std::string folder = absolute_environment("QUORVELRT_COMMON_DIR");
    if (folder.empty())
        folder = absolute_environment("XDG_DATA_HOME");
    // HOME is the last resort: "/home/a" gives "/home/a/.local/share". Without it the result stays
    // empty.
    if (folder.empty()) {
        std::string home = absolute_environment("HOME");
        if (!home.empty())
            folder = home + "/.local/share";
    }
    return folder;
}

std::string versions_folder()
{
    std::string common = common_data_folder();
    // Stays empty instead of becoming a path from the root, and find_application then finds
    // nothing.
    if (common.empty())
        return {};
    if (common.back() != '/')
        common += '/';
    return common + "Ostrand/QuorvelRT/Versions";
}

bool version_line_accepted(const std::string& line)
{
    std::vector<std::string> tokens;
    std::string token;
    for (char c : line) {
        // A negative char passed to the character tests would be undefined behaviour.
        unsigned char u = static_cast<unsigned char>(c);
        if (std::isspace(u) || std::ispunct(u)) {
            if (!token.empty())
                tokens.push_back(std::move(token));
            // Needed after the move too, since a moved-from string has no specified content.
            token.clear();
        } else {
            token += c;
        }
    }
    if (!token.empty())
        tokens.push_back(std::move(token));
    if (tokens.size() != 3)
        return false;
    // Each number on its own: packed into one word, "1.0.516" would read as 1.2.4.
    const unsigned long wanted[3] = {1, 2, 4};
    for (int i = 0; i < 3; ++i) {
        unsigned long value;
        if (!decimal_token(tokens[i], value) || value != wanted[i])
            return false;
    }
    return true;
}

std::optional<std::string> parse_version_file(const std::string& contents)
{
    std::size_t position = 0;
    std::string line;
    if (!next_line(contents, position, line) || !version_line_accepted(line))
        return std::nullopt;
    // A NUL would end the path early in the system calls, which would then see another path than
    // this string. Lines after the second are ignored.
    if (!next_line(contents, position, line) || line.empty() || line[0] != '/' ||
        line.find('\0') != std::string::npos)
        return std::nullopt;
    return line;
}

std::string program_in_folder(const std::string& folder)
{
    std::string program = folder;
    // Stops at one character so that the root survives: "/opt/q//" gives "/opt/q/quorvelrt" and
    // "/" gives "/quorvelrt".
    while (program.size() > 1 && program.back() == '/')
        program.pop_back();
    if (program != "/")
        program += '/';
    return program + "quorvelrt";
}

bool program_acceptable(const std::string& path)
{
    struct stat info;
    if (path.empty() || path[0] != '/' || ::stat(path.c_str(), &info) != 0)
        return false;
    // Mode 0755 passes, but 0775 is refused because the group may write the program.
    return S_ISREG(info.st_mode) && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0 && ::access(path.c_str(), X_OK) == 0;
}

std::string find_application(const std::string& folder)
{
    if (folder.empty() || folder[0] != '/')
        return {};
    for (const char* name : version_file_names) {
        const std::string file = folder + "/" + name;
        if (!regular_file(file))
            continue;
        auto install = parse_version_file(read_start_of_file(file));
        // A file that does not parse, or whose program is refused, does not end the search.
        if (!install)
            continue;
        std::string program = program_in_folder(*install);
        if (program_acceptable(program))
            return program;
    }
    return {};
}

// Tells the pointer size of this build, not of the system: a 32-bit plug-in on a 64-bit system
// reports "x86".
const char* build_architecture() { return sizeof(void*) == 8 ? "x64" : "x86"; }

// Can block for both waits while the child is given time to leave.
process_launcher_t::~process_launcher_t() { wait_for_exit(); }

void process_launcher_t::set_program(const std::string& program) { program_ = program; }

void process_launcher_t::set_arguments(const std::vector<std::string>& arguments) { arguments_ = arguments; }

void process_launcher_t::set_exit_waits(std::chrono::milliseconds exit_wait, std::chrono::milliseconds kill_wait)
{
    exit_wait_ = exit_wait;
    kill_wait_ = kill_wait;
}

bool process_launcher_t::launch()
{
    std::lock_guard<std::mutex> hold(lock_);
    // Refuses even when the child has ended, until its id has been cleared.
    if (pid_ != 0)
        return false;
    std::vector<std::string> texts;
    texts.push_back(well_formed_utf8(program_));
    for (const auto& argument : arguments_)
        texts.push_back(well_formed_utf8(argument));
    // Pointers are taken only once `texts` is complete, because a later push_back could move the
    // strings they point into.
    std::vector<char*> argv;
    for (auto& text : texts)
        argv.push_back(&text[0]);
    argv.push_back(nullptr);

    // The application inherits no descriptor of the host but the standard three.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    pid_t pid = 0;
    // Returns the error number itself instead of setting errno. The child gets the host's
    // environment.
    int failed = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0)
        return false;
    pid_ = pid;
    ended_ = false;
    return true;
}

bool process_launcher_t::has_process() const
{
    std::lock_guard<std::mutex> hold(lock_);
    return pid_ != 0;
}

pid_t process_launcher_t::process_id() const
{
    std::lock_guard<std::mutex> hold(lock_);
    return pid_;
}

bool process_launcher_t::running()
{
    std::lock_guard<std::mutex> hold(lock_);
    // Once the child has been reaped its id may be reused, so it must not be waited for again.
    if (pid_ == 0 || ended_)
        return false;
    int status = 0;
    pid_t seen = ::waitpid(pid_, &status, WNOHANG);
    // waitpid gives 0 while the child runs. ECHILD means it was already collected elsewhere in the
    // host, which also counts as ended.
    if (seen == pid_ || (seen < 0 && errno == ECHILD))
        ended_ = true;
    return !ended_;
}

bool process_launcher_t::wait_until_ended(std::chrono::milliseconds limit)
{
    auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // Tested before the clock, so a limit of zero still gets one look.
        if (!running())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void process_launcher_t::wait_for_exit()
{
    // Works on a copy without holding `lock_`, since running() takes that same non-recursive
    // mutex.
    pid_t pid = process_id();
    if (pid == 0)
        return;
    // Goes from patience to force: a wait for a voluntary exit, then SIGTERM and a second wait,
    // then SIGKILL, which cannot be caught. The last wait collects the child.
    if (!wait_until_ended(exit_wait_)) {
        ::kill(pid, SIGTERM);
        if (!wait_until_ended(kill_wait_)) {
            ::kill(pid, SIGKILL);
            wait_until_ended(std::chrono::hours(1));
        }
    }
    std::lock_guard<std::mutex> hold(lock_);
    pid_ = 0;
    ended_ = false;
}

void process_launcher_t::terminate()
{
    pid_t pid = process_id();
    if (pid == 0)
        return;
    // Skips the voluntary wait of wait_for_exit, and sends no signal to a child already seen to
    // have ended.
    if (running()) {
        ::kill(pid, SIGTERM);
        if (!wait_until_ended(kill_wait_)) {
            ::kill(pid, SIGKILL);
            wait_until_ended(std::chrono::hours(1));
        }
    }
    std::lock_guard<std::mutex> hold(lock_);
    pid_ = 0;
    ended_ = false;
}

namespace {

std::string& download_page_setting()
{
    // Built on first use, so it can be set even while other static objects are being constructed.
    static std::string address = "https://quorvelrt.example/download";
    return address;
}

void show_error(i_host_t& host, const std::string& text)
{
    show_message(host.get_window(), L"Error", utf8_to_wide(text), message_ok);
}

} // namespace

void set_download_page(const std::string& address) { download_page_setting() = address; }

// Refers to the live setting, so a later set_download_page changes what the caller sees.
const std::string& download_page() { return download_page_setting(); }

bool launch_application(i_host_t& host, const std::string& base_name, process_launcher_t& launcher)
{
    const std::string program = find_application(versions_folder());
    if (program.empty()) {
        show_error(host, "Quorvel RT application is not installed in this system.\n"
                         "Both the integration plugin and the Quorvel RT application need to be installed.\n"
                         "You can find Quorvel RT here: " +
                             download_page());
        return false;
    }
    launcher.set_program(program);
    // Must come before launch(), which builds the argument list from these values. The program
    // path is put in front there, so it is not repeated here.
    launcher.set_arguments({"-t", "-shm", base_name, "-h", host.get_name(), "-hv", host.get_version(), "-ha",
                            build_architecture()});
    // Also fails when `launcher` still holds an earlier process.
    if (!launcher.launch()) {
        show_error(host, "Cannot launch Quorvel RT process, please make sure both the integration plugin\n"
                         "and the Quorvel RT application are up-to date.\n"
                         "Please visit Quorvel RT download page for updates: " +
                             download_page());
        return false;
    }
    return true;
}

} // namespace QuorvelIntegration
