// The controller's hooks of the application object: process set-up, command line, start-up, run modes,
// event filter, exit and shutdown.
#include <clocale>
#include <ctime>
#include <iomanip>
#include <sstream>

#include <openvdb/openvdb.h>
#include <tbb/global_control.h>
#include <tbb/info.h>
#include <wx/cmdline.h>
#include <wx/display.h>
#include <wx/fileconf.h>
#include <wx/glcanvas.h>
#include <wx/icon.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/socket.h>
#include <wx/stdpaths.h>
#include <wx/sysopt.h>
#include <wx/wfstream.h>
#include <xmmintrin.h>

#include "app/application/app_manager.h"
#include "app/application/cpu_level.h"
#include "app/application/crash_hook.h"
#include "app/application/gl_test.h"
#include "app/application/layout.h"
#include "app/main_window/main_frame.h"
#include "app/main_window/plain_keys.h"
#include "app/application/message_box.h"
#include "app/application/panel_window.h"
#include "app/application/panels.h"
#include "app/application/screen_place.h"
#include "app/application/settings.h"
#include "app/application/version.h"
#include "app/application/web_logger.h"
#include "app/application/window_at_point.h"
#include "app/GraphEditor/graph.h"
#include "app/integration/integration.h"

namespace dorevezuvi {
namespace fs = std::filesystem;

namespace {

// Brings the application up, filters its events and takes it down again, through hooks that share
// the option map, the settings map, the folder paths and the log. The command line fills the
// options first. Start-up then goes through folders, log, OpenGL test, settings, render core and
// main frame in that order, because later steps use what earlier ones left, and a step that can't
// go on returns false. The "mode" option decides between docked panes and separate frames with a
// host link, and whether start-up messages appear at once or wait. At the end the history and
// settings are written, and the engines stop before the project is released.
std::string option(const any_map& options, const char* key) { return any_map_get<std::string>(options, key); }

// The first source that gives a folder wins: the environment variable, the toolkit's documents
// folder, HOME, then ".". A variable that is set but empty counts as unset. on_init calls this
// after changing the working directory, so "." would mean the application folder.
fs::path documents_folder()
{
    if (const char* own = std::getenv("QUORVELRT_USER_DIR"); own && *own)
        return own;
    const wxString documents = wxStandardPaths::Get().GetDocumentsDir();
    if (!documents.empty())
        return documents.ToStdWstring();
    const char* home = std::getenv("HOME");
    return home ? home : ".";
}

// Without the override this follows the XDG convention: XDG_DATA_HOME when it is set and not
// empty, otherwise .local/share under HOME.
fs::path common_data_folder()
{
    if (const char* own = std::getenv("QUORVELRT_COMMON_DIR"); own && *own)
        return own;
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data)
        return data;
    const char* home = std::getenv("HOME");
    return fs::path(home ? home : ".") / ".local" / "share";
}

void set_flush_to_zero()
{
    // Bit 15 of the SSE control register turns denormal results into zero, and bit 6 below does
    // the same to denormal operands, which avoids the slow handling of such numbers. The OR keeps
    // the rounding mode and exception masks. The register belongs to a thread, so the call acts on
    // the thread that makes it.
    _mm_setcsr(_mm_getcsr() | 0x8000);
    _mm_setcsr(_mm_getcsr() | 0x40);
}

} // namespace

void app_manager_t::init_runtime()
{
    // The crash hook goes in first, so that a crash in the steps below is already covered.
    install_crash_hook(crash_dump_path());
    // wxWidgets wants its socket layer initialised from the main thread before another thread uses
    // sockets; shutdown makes the matching call.
    wxSocketBase::Initialize();
    set_flush_to_zero();
    // The limit on TBB's parallelism holds only while this object lives, so it is kept in a member
    // until shutdown resets it.
    task_scheduler_ = std::make_shared<tbb::global_control>(tbb::global_control::max_allowed_parallelism,
                                                            tbb::info::default_concurrency());
}

// --- command line

void app_manager_t::on_init_cmd_line(wxCmdLineParser& parser)
{
    // The parser reads entries until it meets wxCMD_LINE_NONE, so that row must stay last. The
    // short name "h" belongs to the host here, not to a help switch.
    static const wxCmdLineEntryDesc table[] = {
        {wxCMD_LINE_PARAM, "in", "input file", "name of the file to load", wxCMD_LINE_VAL_STRING, wxCMD_LINE_PARAM_OPTIONAL},
        {wxCMD_LINE_SWITCH, "i", "import", "import mode", wxCMD_LINE_VAL_NONE, 0},
        {wxCMD_LINE_SWITCH, "t", "integration", "integration mode", wxCMD_LINE_VAL_NONE, 0},
        {wxCMD_LINE_OPTION, "shm", "sharedmemory", "shared memory used for communication", wxCMD_LINE_VAL_STRING, 0},
        {wxCMD_LINE_OPTION, "h", "host", "integration host", wxCMD_LINE_VAL_STRING, 0},
        {wxCMD_LINE_OPTION, "hv", "hostvers", "integration host version", wxCMD_LINE_VAL_STRING, 0},
        {wxCMD_LINE_OPTION, "ha", "hostarch", "integration host architecture", wxCMD_LINE_VAL_STRING, 0},
        {wxCMD_LINE_NONE, nullptr, nullptr, nullptr, wxCMD_LINE_VAL_NONE, 0},
    };
    parser.SetDesc(table);
}

bool app_manager_t::on_cmd_line_parsed(wxCmdLineParser& parser)
{
    if (parser.GetParamCount() > 0)
        options_["project"] = wx_to_utf8(parser.GetParam(0));
    if (parser.Found("i"))
        options_["mode"] = std::string("import");
    // Tested after "i", so when both switches are given the integration mode wins.
    if (parser.Found("t"))
        options_["mode"] = std::string("integration");
    const std::pair<const char*, const char*> keys[] = {
        {"shm", "shared_memory"}, {"h", "host"}, {"hv", "hostvers"}, {"ha", "hostarch"}};
    // An option that wasn't given leaves its key untouched, so whatever options_ held before
    // parsing stays in force.
    for (const auto& [name, key] : keys) {
        wxString value;
        if (parser.Found(name, &value))
            options_[key] = wx_to_utf8(value);
    }
    return true;
}

// --- start-up

bool app_manager_t::find_app_folder(const fs::path& executable_folder)
{
    std::error_code error;
    const fs::path& e = executable_folder;
    const fs::path candidates[][2] = {
        {e, e / "icons"},
        {e / ".." / ".." / "app", e / ".." / ".." / "app" / "icons"},
        {e / ".." / ".." / ".." / "app", e / ".." / ".." / ".." / "app"},
        {e / ".." / "Resources", e / ".." / "Resources" / "icons"},
    };
    // The first row whose second path is a directory wins, so the order is the priority. With the
    // executable in /opt/q/build/bin and no icons beside it, the second row tests /opt/q/app/icons
    // and gives /opt/q/app, the ".." parts being resolved. The error_code form makes an unreadable
    // path count as no match where the plain form would throw.
    for (const auto& [folder, test] : candidates) {
        if (fs::is_directory(test, error)) {
            app_folder_ = fs::weakly_canonical(folder, error);
            return true;
        }
    }
    return false;
}

void app_manager_t::set_user_folders(const fs::path& documents)
{
    // Only paths are built here; on_init creates the user folders afterwards. find_app_folder must
    // have succeeded before this call, because the standard library path starts from app_folder_.
    user_folder_ = documents / "QuorvelRT";
    projects_folder_ = user_folder_ / "Projects";
    user_libraries_folder_ = user_folder_ / "UserLibraries";
    render_output_folder_ = user_folder_ / "RenderOutput";
    settings_folder_ = user_folder_ / "Settings";
    tmp_folder_ = user_folder_ / "tmp";
    standard_library_folder_ = fs::path(app_folder_.string() + "/StandardLibrary");
}

bool app_manager_t::bind_render_core(std::uint32_t level)
{
    return bind_core(log_, wx_to_utf8(wxString(app_folder_.wstring())), level, core_);
}

void app_manager_t::load_settings()
{
    // Defaults go in first, so keys the file lacks still have a value. A failed read leaves the
    // map untouched, which makes these defaults the fallback without any further work.
    put_settings_defaults(settings_);
    const fs::path file = settings_folder_ / "settings.bin";
    std::error_code error;
    if (fs::exists(file, error)) {
        log_ << "Loading settings file..." << std::flush;
        try {
            read_settings_file(file, settings_);
            log_ << "done" << '\n';
        } catch (const std::exception&) {
            log_ << "failed, restoring default" << '\n' << std::flush;
            move_aside(file); // kept for the user; the exit writes a new one
            start_up_notice([] { show_message("Can't load settings file, restoring default.", "Warning"); });
        }
    }
    // Runs whether or not a file was read. On a first start the map holds the default version 0,
    // and this takes it to version 2.
    const auto restored = migrate_settings(settings_, option(options_, "mode"));
    if (!restored.empty()) {
        std::string keys;
        // The separator is put before every key but the first, so "version" and "notify" become
        // "version, notify".
        for (const auto& key : restored)
            keys += (keys.empty() ? "" : ", ") + key;
        log_ << "Settings of the wrong type restored to their defaults: " << keys << '\n';
        // keys is captured by value because in integration mode the notice runs after this
        // function has returned.
        start_up_notice(
            [keys] { show_message("Settings of the wrong type were restored to their defaults: " + keys, "Warning"); });
    }
}

bool app_manager_t::on_init()
{
    std::error_code error;
    // Taken before the working directory changes below; after that, current_path would give the
    // application folder.
    start_folder_ = fs::current_path(error);
    const fs::path executable = wxStandardPaths::Get().GetExecutablePath().ToStdWstring();
    if (!find_app_folder(executable.parent_path())) {
        show_message("Cannot find application folder!", "Error!");
        return false;
    }
    // The cursor and icon files further down are opened by relative names, which resolve only
    // while the working directory is the application folder.
    wxSetWorkingDirectory(app_folder_.wstring());

    set_user_folders(documents_folder());
    // create_directories reports no error for a folder that already exists, so later starts pass
    // through here unchanged. The loop must come before open_log, because the log file lies in the
    // tmp folder.
    for (const auto& folder : {user_folder_, projects_folder_, user_libraries_folder_, render_output_folder_,
                               settings_folder_, tmp_folder_}) {
        fs::create_directories(folder, error);
        if (error) {
            show_message("Cannot create the directories in the Documents folder!", "Error!");
            return false;
        }
    }

    if (!open_log()) {
        show_message("Cannot open the log file!", "Error!");
        return false;
    }
    {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        std::ostringstream stamp;
        // The month abbreviation from %b follows the stream's locale; the classic one keeps it in
        // English whatever the user's language is.
        stamp.imbue(std::locale::classic());
        stamp << std::put_time(&local, "%Y-%b-%d %H:%M:%S");
        log_ << "QuorvelRT log file" << '\n' << version_number << '\n' << stamp.str() << '\n'
             << "CWD: " << wx_to_utf8(wxString(app_folder_.wstring())) << '\n' << std::flush;
    }
    start_up_notice([this] { offer_crash_dump(crash_dump_path()); });

    log_ << "Testing OpenGL extension support..." << std::flush;
    {
        gl_info_t info;
        const int attributes[] = {WX_GL_RGBA, WX_GL_DOUBLEBUFFER, 0};
        // The tester fills info, both the error text used on failure and the driver's details
        // logged on success. Running it this early means that no window or panel exists yet when
        // the driver turns out to be unusable.
        if (!run_gl_test(attributes, gl_tester_t(info))) {
            show_message(gl_failure_message(info), "Message");
            log_ << "failed, error: " << info.error_text << '\n' << std::flush;
            return false;
        }
        log_ << "done" << '\n';
        // The driver's figure is capped at 16: 32 becomes 16, while 8 stays 8.
        fsaa_samples_ = std::min(info.max_samples, 16);
        log_ << "OpenGL Vendor: " << info.vendor << '\n'
             << "OpenGL Version: " << info.version << '\n'
             << "OpenGL Renderer: " << info.renderer << '\n'
             << "OpenGL Shading Language: " << info.shading_language_version << '\n'
             << "Supports Fragment Program: " << (info.fragment_program ? 1 : 0) << '\n'
             << "Using FSAA with " << fsaa_samples_ << " samples" << '\n' << std::flush;
    }

    log_ << "Creating web_logger..." << std::flush;
    web_logger_ = std::make_shared<web_logger_t>();
    log_ << "done" << '\n';

    // The C library's number functions follow this category. Under a locale with a decimal comma,
    // strtod would read "1.5" as 1, so numbers in text are pinned to the point here.
    std::setlocale(LC_NUMERIC, "C");
    wxSystemOptions::SetOption("msw.window.no-clip-children", 1);
    wxSystemOptions::SetOption("mac.listctrl.always_use_generic", 1);

    log_ << "Creating all users folders..." << std::flush;
    {
        const fs::path shared = common_data_folder() / "Ostrand" / get_vers()->folder_name();
        fs::create_directories(shared, error);
        if (error) {
            show_message("Cannot create the directories in the All Users folder: " + error.message(), "Error!");
            return false;
        }
    }
    log_ << "done" << '\n' << std::flush;

    load_settings();

    // The handlers must be registered before the cursors load, because LoadFile finds the decoder
    // for wxBITMAP_TYPE_CUR among them.
    wxInitAllImageHandlers();
    {
        wxLogNull quiet; // a cursor file that cannot be read leaves that cursor invalid
        wxCursor* cursors[] = {&cursor_normal_, &cursor_dragging_nodes_, &cursor_dragging_nodes_unavailable_,
                               &cursor_dragging_image_, &cursor_dragging_image_unavailable_};
        const char* files[] = {"cursors/normal.cur", "cursors/draggingNodes.cur", "cursors/draggingNodesUnavailable.cur",
                               "cursors/draggingImage.cur", "cursors/draggingImageUnavailable.cur"};
        // The two arrays are paired by index, so a new cursor needs an entry at the same place in
        // both and a higher count here.
        for (int i = 0; i < 5; ++i) {
            wxImage image;
            if (image.LoadFile(files[i], wxBITMAP_TYPE_CUR, -1))
                *cursors[i] = wxCursor(image);
        }
    }

    // Gives "1.2.4 linux64"; in integration mode the host, its version and its architecture
    // follow, each after a space.
    version_text_ = wxString::Format("%i.%i.%i", 1, 2, 4) + " linux64";
    if (option(options_, "mode") == "integration")
        version_text_ += " " + wxString::FromUTF8(option(options_, "host")) + " " +
                         wxString::FromUTF8(option(options_, "hostvers")) + " " +
                         wxString::FromUTF8(option(options_, "hostarch"));
    // on_exit saves the whole map, so a value from the last session may have been loaded; it is
    // overwritten at each start.
    settings_["connection"] = std::string("unknown");

    if (!any_map_get<bool>(settings_, "notify_shown")) {
        start_up_notice([this] {
            show_message("Quorvel RT will collect anonymous statistical data for the purpose of improving customer "
                         "experience. To disable, please go to Edit->Preferences and uncheck \"Send anonymous "
                         "statistical data\".",
                         "Quorvel RT Perfomance", message_ok);
            // Set only once the message has been closed. If an integration session ends before its
            // queued notice is shown, the flag stays false and the next start tries again.
            settings_["notify_shown"] = true;
        });
    }
    web_logger_->start(settings_);
    web_logger_->log(1, wx_to_utf8(version_text_));

    log_ << "Loading MRU list..." << std::flush;
    {
        const fs::path history = settings_folder_ / "history.bin";
        if (fs::exists(history, error)) {
            wxLogNull quiet;
            wxFileInputStream stream(history.wstring());
            if (stream.IsOk()) {
                wxFileConfig config(stream, wxConvAuto());
                // Only the list is loaded here. run_mode attaches it to the menu later, since the
                // main frame doesn't exist yet.
                file_history_->Load(config);
            } else {
                move_aside(history);
            }
        }
    }
    log_ << "done" << '\n' << std::flush;

    GraphEditor::graph_t::create(nullptr, nullptr, GraphEditor::i_graph_t::iid, project_root_.slot());
    // Registers OpenVDB's grid types, which the library needs before it can read grids from a
    // file.
    openvdb::initialize();

    if (!bind_render_core(cpu_feature_level()))
        return false;

    log_ << "Creating MainFrame..." << std::flush;
    const bool integration = option(options_, "mode") == "integration";
    main_frame_ = new MainFrame(this, main_frame_style(integration));
    {
        wxLogNull quiet;
        main_frame_->SetIcon(wxIcon("icons/quorvelrt.ico", wxBITMAP_TYPE_ICO));
    }
    wxTheApp->SetTopWindow(main_frame_);
    log_ << "done" << '\n';

    log_ << "Creating default panels..." << '\n' << std::flush;
    create_default_panels();
    log_ << "done" << '\n' << std::flush;
    show_at_its_size(*main_frame_);
    run_mode();
    // Follows run_mode, which creates the host link that queued notices wait for. In the other
    // modes the queue is empty, as each notice was shown when it was raised.
    show_start_up_notices();
    return true;
}

void app_manager_t::start_up_notice(std::function<void()> notice)
{
    // A message box holds up start-up until it is answered. With a host at the other end that
    // would delay the link, so the notice is queued for show_start_up_notices.
    if (option(options_, "mode") == "integration")
        start_up_notices_.push_back(std::move(notice));
    else
        notice();
}

void app_manager_t::show_start_up_notices()
{
    if (start_up_notices_.empty())
        return;
    // from the event loop, so that the link, which now runs, is served while a notice is up
    wxTheApp->CallAfter([this] {
        // The queue is emptied before the first notice runs. A message box runs an event loop of
        // its own, and a second call arriving from there must not find the same notices again.
        auto notices = std::move(start_up_notices_);
        start_up_notices_.clear();
        for (auto& notice : notices)
            notice();
    });
}

void app_manager_t::create_default_panels()
{
    const wxRect area = wxDisplay(0u).GetClientArea();
    if (option(options_, "mode") == "integration") {
        // Leaves 12 pixels of the display free and stops at 1700: a width of 1920 gives 1700, a
        // width of 1366 gives 1354.
        const int W = std::min(area.width - 12, 1700);
        main_frame_->SetSize(W, main_frame_->GetSize().y);
        // The height of the frame without any client area but the tool bar: an outer height of
        // 600, a client height of 540 and a tool bar of 40 give 100. In this mode the panels live
        // in frames of their own, so the main frame needs no room for them.
        const int height = main_frame_->GetSize().y - main_frame_->GetClientSize().y + main_frame_->tool_bar()->GetSize().y;
        const integration_layout_t layout = integration_layout(area.x, area.y, area.width, area.height, height);
        main_frame_->SetSize(layout.W, layout.H);
        main_frame_->Move(layout.X, layout.Y);
        const pane_kind kinds[5] = {pane_kind::attribute_editor, pane_kind::library, pane_kind::graph_view,
                                    pane_kind::render_view, pane_kind::browser};
        const char* titles[5] = {"AttributeEditor", "Library", "GraphView", "RenderView", "Browser"};
        // kinds, titles and layout.frames share this index, so their orders must match.
        for (int i = 0; i < 5; ++i) {
            const frame_rect_t& r = layout.frames[i];
            auto* frame = new PanelWindow(main_frame_, titles[i], wxPoint(r.x, r.y), wxSize(r.width, r.height));
            put_into_frame(frame, make_panel(kinds[i], frame, true));
            frame->Show();
        }
    } else {
        // wxAUI places higher layers further from the centre, so the bottom dock in layer 1 runs
        // beneath the left dock as well. Positions 0 and 1 on the left put the attribute editor
        // above the library. A null caption means that the panel's own label is used.
        struct row_t {
            pane_kind kind;
            const char* prefix;
            const char* caption;
            int side, layer, position;
            bool close_and_pin;
            wxSize minimum;
        } rows[] = {
            {pane_kind::graph_view, "GraphView ", "Graph View", wxAUI_DOCK_BOTTOM, 1, 1, true, {300, 160}},
            {pane_kind::browser, "Browser ", "Browser", wxAUI_DOCK_BOTTOM, 1, 1, true, {300, 160}},
            {pane_kind::render_view, "RenderView ", nullptr, wxAUI_DOCK_CENTER, 0, 1, false, {300, 160}},
            {pane_kind::attribute_editor, "AttributeEditor ", "AttributeEditor", wxAUI_DOCK_LEFT, 0, 0, true, {610, 300}},
            {pane_kind::library, "Library ", "Library", wxAUI_DOCK_LEFT, 0, 1, true, {610, 300}},
        };
        for (const auto& row : rows) {
            wxWindow* panel = make_panel(row.kind, main_frame_, false);
            wxAuiPaneInfo pane = wxAuiPaneInfo().DefaultPane();
            pane.Name(pane_name(row.prefix, row.kind))
                .Caption(row.caption ? wxString(row.caption) : panel->GetLabel())
                .DestroyOnClose(true)
                .Direction(row.side)
                .Layer(row.layer)
                .Position(row.position)
                .MaximizeButton(true)
                .CloseButton(row.close_and_pin)
                .PinButton(row.close_and_pin)
                .MinSize(row.minimum);
            main_frame_->docking_manager().AddPane(panel, pane);
        }
        // A margin of 4 pixels on every side: 8 less in each dimension, then moved by 4.
        main_frame_->SetSize(area.width - 8, area.height - 8);
        main_frame_->Move(area.x + 4, area.y + 4);
    }
    auto& docking = main_frame_->docking_manager();
    // Added panes take their places only at this call. The larger minimum sizes from the table
    // shape this first layout; the loop below then lowers them to 60 by 0, so that the user can
    // make the panes narrower afterwards.
    docking.Update();
    for (wxWindow* window : panels_) {
        if (!dynamic_cast<AttributeEditor2*>(window) && !dynamic_cast<LibraryPanel*>(window) &&
            !dynamic_cast<GraphView*>(window) && !dynamic_cast<Browser*>(window) && !dynamic_cast<RenderView*>(window))
            continue;
        wxAuiPaneInfo& pane = docking.GetPane(window);
        // For a window it doesn't manage, GetPane returns a shared null pane that must not be
        // changed. This check skips panels that were put into frames of their own.
        if (pane.IsOk())
            pane.MinSize(60, 0);
    }
}

void app_manager_t::run_mode()
{
    const std::string mode = option(options_, "mode");
    if (mode != "integration") {
        if (main_frame_ && main_frame_->recent_files_menu()) {
            file_history_->UseMenu(main_frame_->recent_files_menu());
            file_history_->AddFilesToMenu();
        }
        const wxString project = wxString::FromUTF8(option(options_, "project"));
        if (!project.empty()) {
            if (mode == "normal") {
                log_ << "Opening file..." << std::flush;
                open_project(project);
            } else if (mode == "import") {
                log_ << "Importing file..." << std::flush;
                import_model(project);
            }
            log_ << "done" << '\n';
        }
        // startup_benchmark.cpp searches the log for "Resuming renderers...done". Another wording,
        // or a log line written between the two parts, would make each of its runs wait for the 60
        // second limit. The flush after "done" lets it see the text at once.
        log_ << "Resuming renderers..." << std::flush;
        resume_renderers();
        log_ << "done" << '\n' << std::flush;
        return;
    }
    main_frame_->adapt_for_integration();
    main_frame_->SetTitle(wxString::FromUTF8(get_vers()->product_name()) + " - " + wxString::FromUTF8(option(options_, "host")));
    // Created last, when the frame already has its integration form and title. A non-null
    // host_link_ is also what switches on the host shortcuts in filter_event.
    host_link_ = std::make_shared<integration_t>(option(options_, "host"),
                                                 any_map_get<std::string>(options_, "shared_memory"), *this);
}

// --- event filter and assertions

bool app_manager_t::filter_assert(const wxString& function, const wxString& condition) const
{
    // Both texts must equal the toolkit's own, so a wxWidgets release that words this assertion
    // differently would no longer match.
    return function == "wxGLCanvasBase::SetCurrent" && condition == "IsShownOnScreen()";
}

bool app_manager_t::route_view_key(wxKeyEvent& key)
{
    // Keys the views own, wherever the keyboard is, but for a text field holding it, which types every
    // letter, and for a modal dialog, which holds every key from the project and the views behind it: M
    // belongs to the render canvas under the pointer (held, it shows the square preview there; its release
    // ends it also when a field or a dialog took the keyboard meanwhile), Delete to the selection unless a
    // canvas with a delete key of its own holds the keyboard.
    if (key.GetModifiers() != wxMOD_NONE)
        return false;
    const int code = key.GetKeyCode();
    const bool dialog_holds_keys = modal_dialog_up();
    if (code == 'M' || code == 'm') {
        auto* canvas = dynamic_cast<RenderViewGLCanvas*>(window_at_pointer());
        // A canvas that is itself the target of the event gets the key by the normal route, so
        // only keys meant for another window are passed on below.
        if (!canvas || key.GetEventObject() == canvas)
            return false;
        if (key.GetEventType() == wxEVT_KEY_DOWN) {
            if (dialog_holds_keys || key_goes_to_text_field(key))
                return false;
            canvas->on_key_down(key);
            return true;
        }
        canvas->on_key_up(key);
        // With a dialog up the canvas still learns of the release, but false lets the event travel
        // on to the dialog as well.
        return !dialog_holds_keys;
    }
    if (code != WXK_DELETE || key.GetEventType() != wxEVT_KEY_DOWN || dialog_holds_keys)
        return false;
    wxWindow* focus = wxWindow::FindFocus();
    if (key_goes_to_text_field(key) || dynamic_cast<GraphEditor::GLCanvas*>(focus) ||
        dynamic_cast<RenderViewGLCanvas*>(focus))
        return false;
    GraphEditor::post_event<GraphEditor::begin_action_event_t>(this);
    GraphEditor::post_event<GraphEditor::delete_event_t>(this, GraphEditor::item_set(selection()));
    GraphEditor::post_event<GraphEditor::end_action_event_t>(this);
    return true;
}

int app_manager_t::filter_event(wxEvent& event)
{
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_MOUSEWHEEL) {
        // The wheel acts on the graph or render canvas under the pointer, whichever window has the focus. The event
        // passes this filter again on its way to the canvas: that pass lets it through.
        static bool redirecting = false;
        wxWindow* under = window_at_pointer();
        if (!redirecting && (dynamic_cast<GraphEditor::GLCanvas*>(under) || dynamic_cast<RenderViewGLCanvas*>(under))) {
            redirecting = true;
            // The destructor clears the flag even when a handler throws. Left true, it would stop
            // the redirection of every later wheel event.
            struct reset_t {
                ~reset_t() { redirecting = false; }
            } reset;
            under->GetEventHandler()->ProcessEvent(event);
            return 1;
        }
    } else if (type == wxEVT_MOTION) {
        if (drag_cursor(nullptr)) { // only while something is dragged
            update_drag_cursor(window_at_pointer());
        }
    } else if (type == wxEVT_LEFT_UP) {
        if (drag_cursor(nullptr)) { // a drop ends every drag, wherever the button is released
            // No return follows, so the release still reaches its own window through the -1 at the
            // end.
            drop_library_items(window_at_pointer());
        }
    } else if ((type == wxEVT_KEY_DOWN || type == wxEVT_KEY_UP) && route_view_key(static_cast<wxKeyEvent&>(event))) {
        return 1;
    } else if (type == wxEVT_KEY_DOWN && host_link_ && main_frame_ && !modal_dialog_up() &&
               !plain_shortcut_kept_by_focus(static_cast<wxKeyEvent&>(event))) {
        auto& key = static_cast<wxKeyEvent&>(event);
        // Reached only for keys route_view_key declined, so keys owned by the views come before
        // the host shortcuts. An id of 0 means no command, and the key goes on as usual; otherwise
        // the frame gets the same event as from a menu choice.
        const int id = host_key_command(key.GetKeyCode(), key.ControlDown(), key.ShiftDown());
        if (id != 0) {
            wxCommandEvent command(wxEVT_MENU, id);
            main_frame_->GetEventHandler()->ProcessEvent(command);
            return 1;
        }
    }
    return -1;
}

// --- exit and shutdown

void app_manager_t::shutdown_link_and_engine()
{
    // The link closes before the engines stop, so the host is cut off first. Both pointers are
    // null afterwards, which makes shutdown skip its own close and stop.
    if (host_link_)
        host_link_->close();
    host_link_.reset();
    test_frame_.forget();
    if (core_.engine_root)
        core_.engine_root->stop_engines();
    core_.engine_root = nullptr;
}

void app_manager_t::on_exit()
{
    if (web_logger_)
        web_logger_->log(2, "");
    {
        wxFileConfig config(wxEmptyString, wxEmptyString, wxEmptyString, wxEmptyString,
                            wxCONFIG_USE_LOCAL_FILE | wxCONFIG_USE_GLOBAL_FILE, wxConvAuto());
        file_history_->Save(config);
        const fs::path history = settings_folder_ / "history.bin";
        const fs::path temporary(history.string() + ".tmp");
        bool written = false;
        {
            wxFileOutputStream stream(temporary.wstring());
            // Close is part of the test because buffered data may fail to reach the disk only
            // then. The inner block also ends the stream's life before the file is renamed.
            written = stream.IsOk() && config.Save(stream, wxConvAuto()) && stream.Close();
        }
        std::error_code error;
        // The new history takes the old name only when it was written completely; after a failed
        // write the temporary file is removed and the previous history stays.
        if (written)
            fs::rename(temporary, history, error);
        else
            fs::remove(temporary, error);
    }
    // Comes last because it throws on failure; by then the history has been dealt with.
    write_settings_file(settings_folder_ / "settings.bin", settings_);
}

void app_manager_t::shutdown()
{
    if (host_link_)
        host_link_->close();
    test_frame_.forget();
    // The engines stop before the project, renderers and output lists below are released, so that
    // no running render still works on them.
    if (core_.engine_root)
        core_.engine_root->stop_engines();
    web_logger_.reset();
    // Pairs with the Initialize call in init_runtime; the test avoids a Shutdown without one.
    if (wxSocketBase::IsInitialized())
        wxSocketBase::Shutdown();
    project_root_ = nullptr;
    renderers_.clear();
    output_lists_.clear();
    commands_.clear();
    task_scheduler_.reset();
}

} // namespace dorevezuvi
