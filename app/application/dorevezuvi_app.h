// The application object: owns the one controller and hands it every hook of the toolkit, each inside a
// guard that reports exceptions in a message box.
#pragma once

#include <functional>
#include <string>

#include <wx/apptrait.h>
#include <wx/app.h>

#include "app/main_window/aui_art.h"
#include "widgets/prompts/prompts.h"

namespace dorevezuvi {

class app_manager_t;

class DorevezUviTraits final : public wxGUIAppTraits {
public:
    wxRendererNative* CreateRenderer() override { return new AuiArtRenderer; }
};

// Runs `body`; an exception is shown as prefix + type + ": " + message (or `fixed` for a non-standard
// one). Returns false when it caught one.
bool run_guarded(const std::string& prefix, const std::string& fixed, const std::function<void()>& body);

class DorevezUvi final : public wxApp {
public:
    DorevezUvi();
    ~DorevezUvi() override;

    void OnInitCmdLine(wxCmdLineParser& parser) override;
    bool OnCmdLineParsed(wxCmdLineParser& parser) override;
    bool OnInit() override;
    int OnExit() override;
    bool OnExceptionInMainLoop() override;
    void OnAssertFailure(const wxChar* file, int line, const wxChar* function, const wxChar* condition,
                         const wxChar* message) override;
    wxAppTraits* CreateTraits() override { return new DorevezUviTraits; }
    int FilterEvent(wxEvent& event) override;

    app_manager_t* controller() const { return controller_; }

private:
    app_manager_t* controller_; // one reference, taken at construction
};

// The window a dialog or message box opens over: the top-level window of `given` when it is shown, else
// that of the window with the focus (a modal dialog that opened a message is above the main window),
// else the program's top window; null when none of them is shown.
wxWindow* dialog_parent(wxWindow* given);

// The toolkit's file dialog, the file chooser that the program installs: over the window that asked (see
// dialog_parent); a save asks before it replaces a file.
file_choice toolkit_file_choice(const std::string& title, const std::string& wildcard, bool save,
                                const file_dialog_options& options);

// The process entry: X11 threads and backend, flush-to-zero, then the toolkit's entry.
int run_application(int argc, char** argv);

} // namespace dorevezuvi
