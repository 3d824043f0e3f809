// The application object and the process entry.
#include "app/application/dorevezuvi_app.h"

extern "C" int XInitThreads(void); // Xlib, declared here: its macros clash with ours
#include <cstdlib>
#include <optional>
#include <vector>
#include <cxxabi.h>
#include <gtk/gtk.h>
#include <typeinfo>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>
#include <xmmintrin.h>

#include "app/application/app_manager.h"
#include "app/application/import_dialogs.h"
#include "app/application/message_box.h"
#include "app/application/page_links.h"

wxIMPLEMENT_APP_NO_MAIN(dorevezuvi::DorevezUvi);

namespace dorevezuvi {
namespace {

std::string type_name(const std::type_info& type)
{
    int status = 0;
    char* readable = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && readable ? readable : type.name();
    std::free(readable);
    return name;
}

// GTK's box shows no title when its caption is empty or the toolkit's own default, "Message" (the caption
// most boxes have): those are titled "Message" all the same, with a space after it that the title does not
// show, so that the toolkit takes it.
wxString box_title(const std::string& caption)
{
    const wxString title = caption.empty() ? wxString(wxMessageBoxCaptionStr) : wxString::FromUTF8(caption);
    return title == wxMessageBoxCaptionStr ? title + " " : title;
}

// Whether the window is on the screen (or minimised there), laid out to its size.
bool on_screen(wxWindow* window)
{
    auto* widget = static_cast<GtkWidget*>(window->GetHandle());
    if (!widget)
        return true;
    GdkWindow* shown = gtk_widget_get_window(widget);
    GtkAllocation size{};
    gtk_widget_get_allocation(widget, &size);
    return shown && !(gdk_window_get_state(shown) & GDK_WINDOW_STATE_WITHDRAWN) && size.width > 1 && size.height > 1;
}

// The parent of a box or dialog, on the screen. A top-level window that the program has just shown reaches
// the screen only later: the toolkit maps it once the window manager has told it the frame's size, and
// lays it out after that (so at start-up, when the main window is the top window but not yet mapped). A
// box centred on it then would stand in the screen's corner, centred on a window of no size there; the
// events that bring the window onto the screen are handled first (as the box's own modal loop would
// handle them), for a few seconds at most.
wxWindow* box_parent(wxWindow* given)
{
    wxWindow* parent = dialog_parent(given);
    if (!parent)
        return nullptr;
    const gint64 until = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
    while (!on_screen(parent) && g_get_monotonic_time() < until)
        if (!g_main_context_iteration(nullptr, FALSE))
            g_usleep(10000);
    return parent;
}

// What GTK's save dialog leaves out. It keeps its Save button insensitive for a moment after each key while it
// checks the name typed, and a Return meanwhile does nothing: a Return in the name field then is held until
// the button can be pressed (a few seconds at most), and then saves as the button does, with the name as the
// dialog has completed it.
class save_dialog_keys_t {
public:
    explicit save_dialog_keys_t(GtkWidget* dialog)
        : dialog_(dialog), accept_(gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT))
    {
        if (accept_) {
            watch_name_fields(dialog_);
            handlers_.emplace_back(G_OBJECT(accept_),
                                   g_signal_connect(accept_, "notify::sensitive", G_CALLBACK(on_sensitive), this));
        }
    }
    ~save_dialog_keys_t()
    {
        for (const auto& [object, handler] : handlers_)
            g_signal_handler_disconnect(object, handler);
        if (press_)
            g_source_remove(press_);
    }
    save_dialog_keys_t(const save_dialog_keys_t&) = delete;
    save_dialog_keys_t& operator=(const save_dialog_keys_t&) = delete;

private:
    // The name field: every text field of the dialog but its search field. Return reaches it as its
    // activation, also through the list of completions that stands over it while one is shown.
    void watch_name_fields(GtkWidget* widget)
    {
        if (GTK_IS_ENTRY(widget) && !GTK_IS_SEARCH_ENTRY(widget)) {
            handlers_.emplace_back(G_OBJECT(widget), g_signal_connect(widget, "activate", G_CALLBACK(on_activate), this));
            handlers_.emplace_back(G_OBJECT(widget), g_signal_connect(widget, "key-press-event", G_CALLBACK(on_key), this));
        }
        if (GTK_IS_CONTAINER(widget))
            gtk_container_forall(
                GTK_CONTAINER(widget), [](GtkWidget* child, gpointer self) { static_cast<save_dialog_keys_t*>(self)->watch_name_fields(child); },
                this);
    }
    static void on_activate(GtkEntry* field, gpointer data)
    {
        auto* self = static_cast<save_dialog_keys_t*>(data);
        if (gtk_widget_is_sensitive(self->accept_) || *gtk_entry_get_text(field) == '\0')
            return;
        // held for as long as the dialog's check of a name takes, not until some later change of its own
        self->held_until_ = g_get_monotonic_time() + 3 * G_USEC_PER_SEC;
        g_signal_stop_emission_by_name(field, "activate");
    }
    // Typing on lets a held Return go; the dialog's own completion of the name does not.
    static gboolean on_key(GtkWidget*, GdkEventKey* key, gpointer data)
    {
        if (key->keyval != GDK_KEY_Return && key->keyval != GDK_KEY_KP_Enter && key->keyval != GDK_KEY_ISO_Enter)
            static_cast<save_dialog_keys_t*>(data)->held_until_ = 0;
        return FALSE;
    }
    static void on_sensitive(GObject*, GParamSpec*, gpointer data)
    {
        auto* self = static_cast<save_dialog_keys_t*>(data);
        if (g_get_monotonic_time() > self->held_until_ || !gtk_widget_is_sensitive(self->accept_) || self->press_)
            return;
        self->held_until_ = 0;
        // pressed once the dialog's own reaction to the change is over
        self->press_ = g_idle_add(
            [](gpointer data) -> gboolean {
                auto* self = static_cast<save_dialog_keys_t*>(data);
                self->press_ = 0;
                gtk_window_activate_default(GTK_WINDOW(self->dialog_));
                return G_SOURCE_REMOVE;
            },
            self);
    }

    GtkWidget* dialog_;
    GtkWidget* accept_;
    std::vector<std::pair<GObject*, gulong>> handlers_;
    guint press_ = 0;
    gint64 held_until_ = 0; // a Return is held until then (monotonic clock), none when past
};

void install_toolkit_dialogs()
{
    static_assert(message_ok == wxOK && message_cancel == wxCANCEL && message_yes == wxYES && message_no == wxNO &&
                  message_centre == long(wxCENTRE) && message_icon_warning == wxICON_WARNING &&
                  message_icon_error == wxICON_ERROR && message_icon_information == wxICON_INFORMATION);
    // a box centred (wxCENTRE) is centred on the window it belongs to, and stays above it
    set_message_box([](const std::string& text, const std::string& caption, long style) -> long {
        return wxMessageBox(wxString::FromUTF8(text), box_title(caption), int(style), box_parent(nullptr));
    });
    set_file_chooser(toolkit_file_choice);
    set_folder_dialog([](const std::string& title) {
        wxDirDialog dialog(nullptr, wxString::FromUTF8(title), wxEmptyString,
                           wxCAPTION | wxSYSTEM_MENU | wxRESIZE_BORDER, wxDefaultPosition, wxDefaultSize, "wxDirCtrl");
        return dialog.ShowModal() == wxID_OK ? wx_to_utf8(dialog.GetPath()) : std::string();
    });
    install_import_dialogs();
    set_address_launcher([](const std::string& address) {
        // the toolkit's own report of a failure names no file: the caller says what to open instead
        wxLogNull quiet;
        return wxLaunchDefaultBrowser(wxString::FromUTF8(absolute_address(address)), 0);
    });
}

} // namespace

file_choice toolkit_file_choice(const std::string& title, const std::string& wildcard, bool save,
                                const file_dialog_options& options)
{
    const long open = options.must_exist ? wxFD_OPEN | wxFD_FILE_MUST_EXIST : wxFD_OPEN;
    wxFileDialog dialog(box_parent(options.parent), wxString::FromUTF8(title), wxEmptyString, wxEmptyString,
                        wxString::FromUTF8(wildcard), save ? wxFD_SAVE | wxFD_OVERWRITE_PROMPT : open,
                        wxDefaultPosition, wxDefaultSize, "filedlg");
    std::optional<save_dialog_keys_t> keys;
    if (save && GTK_IS_FILE_CHOOSER_DIALOG(dialog.GetHandle()))
        keys.emplace(static_cast<GtkWidget*>(dialog.GetHandle()));
    const int answer = dialog.ShowModal();
    keys.reset();
    if (answer != wxID_OK)
        return file_choice{};
    return file_choice{wx_to_utf8(dialog.GetPath()), dialog.GetFilterIndex()};
}

wxWindow* dialog_parent(wxWindow* given)
{
    for (wxWindow* candidate : {given, wxWindow::FindFocus(), wxTheApp ? wxTheApp->GetTopWindow() : nullptr}) {
        wxWindow* top = candidate ? wxGetTopLevelParent(candidate) : nullptr;
        if (top && top->IsShown() && !top->IsBeingDeleted())
            return top;
    }
    return nullptr;
}

bool run_guarded(const std::string& prefix, const std::string& fixed, const std::function<void()>& body)
{
    try {
        body();
        return true;
    } catch (const std::exception& error) {
        show_message(prefix + type_name(typeid(error)) + ": " + error.what(), "Message");
    } catch (...) {
        show_message(fixed, "Message");
    }
    return false;
}

DorevezUvi::DorevezUvi() : controller_(new app_manager_t(this))
{
    controller_->add_ref();
    run_guarded("Unhandled Exception in DorevezUvi::DorevezUvi: ", "Unhandled Exception in DorevezUvi::DorevezUvi",
                [this] { controller_->init_runtime(); });
}

DorevezUvi::~DorevezUvi()
{
    run_guarded("Unhandled Exception in DorevezUvi::~DorevezUvi: ", "Unhandled Exception in DorevezUvi::~DorevezUvi",
                [this] { controller_->shutdown(); });
    controller_->release();
}

void DorevezUvi::OnInitCmdLine(wxCmdLineParser& parser) { controller_->on_init_cmd_line(parser); }

bool DorevezUvi::OnCmdLineParsed(wxCmdLineParser& parser) { return controller_->on_cmd_line_parsed(parser); }

bool DorevezUvi::OnInit()
{
    if (!wxApp::OnInit())
        return false;
    bool result = false;
    if (!run_guarded("Unhandled Exception in OnInit: ", "Unhandled Exception in OnInit",
                     [&] { result = controller_->on_init(); }))
        return false;
    return result;
}

int DorevezUvi::OnExit()
{
    if (!run_guarded("Unhandled Exception in OnExit: ", "Unhandled Exception in OnExit", [this] { controller_->on_exit(); }))
        return 0;
    return wxApp::OnExit();
}

bool DorevezUvi::OnExceptionInMainLoop()
{
    // Reported, and the program goes on: only start-up failures end it.
    run_guarded("Unhandled Exception in Main Loop: ", "Unhandled Exception", [] { throw; });
    return true;
}

void DorevezUvi::OnAssertFailure(const wxChar* file, int line, const wxChar* function, const wxChar* condition,
                                 const wxChar* message)
{
    if (controller_->filter_assert(function ? function : wxT(""), condition ? condition : wxT("")))
        return;
    wxApp::OnAssertFailure(file, line, function, condition, message);
}

int DorevezUvi::FilterEvent(wxEvent& event) { return controller_->filter_event(event); }

int run_application(int argc, char** argv)
{
    XInitThreads();
    setenv("GDK_BACKEND", "x11", 0); // the toolkit's GL canvas is GLX-only
    _mm_setcsr(_mm_getcsr() | 0x8000 | 0x40);
    wxSetAssertHandler(nullptr);
    wxLog::SetLogLevel(wxLOG_Info);
    install_toolkit_dialogs();
    return wxEntry(argc, argv);
}

} // namespace dorevezuvi
