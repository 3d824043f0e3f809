// Reading generated layouts back in tests: tool bars and menus as lines of text, and a frame that records
// the command events its children let pass.
#pragma once

#include <string>
#include <vector>

#include <wx/aui/auibar.h>
#include <wx/frame.h>
#include <wx/menu.h>

#include "app/application/gui_testing.h"

namespace dorevezuvi::testing {

// One line per tool bar item: "id kind label | short help | long help", "separator" or "control".
inline std::vector<std::string> describe(wxAuiToolBar& bar)
{
    std::vector<std::string> lines;
    for (int i = 0; i < int(bar.GetToolCount()); ++i) {
        wxAuiToolBarItem* item = bar.FindToolByIndex(i);
        if (item->GetKind() == wxITEM_SEPARATOR) {
            lines.push_back("separator");
            continue;
        }
        if (item->GetWindow()) {
            lines.push_back("control " + item->GetWindow()->GetName().utf8_string());
            continue;
        }
        const char* kind = item->GetKind() == wxITEM_NORMAL ? "normal" : item->GetKind() == wxITEM_CHECK ? "check" : "?";
        lines.push_back(std::to_string(item->GetId()) + " " + kind + " " + item->GetLabel().utf8_string() + " | " +
                        item->GetShortHelp().utf8_string() + " | " + item->GetLongHelp().utf8_string());
    }
    return lines;
}

// One line per menu item: "id label | help" (the accelerator after a tab in the label), "separator" or
// "submenu label (n items)".
inline std::vector<std::string> describe(wxMenu& menu)
{
    std::vector<std::string> lines;
    for (const wxMenuItem* item : menu.GetMenuItems()) {
        if (item->IsSeparator())
            lines.push_back("separator");
        else if (item->IsSubMenu())
            lines.push_back("submenu " + item->GetItemLabel().utf8_string() + " (" +
                            std::to_string(item->GetSubMenu()->GetMenuItemCount()) + " items)");
        else
            lines.push_back(std::to_string(item->GetId()) + " " + item->GetItemLabel().utf8_string() + " | " +
                            item->GetHelp().utf8_string() + (item->GetKind() == wxITEM_NORMAL ? "" : " (not normal)"));
    }
    return lines;
}

// Every tool of the bar carries a picture read from its icon file.
inline std::vector<int> tools_without_icon(wxAuiToolBar& bar)
{
    std::vector<int> missing;
    for (int i = 0; i < int(bar.GetToolCount()); ++i) {
        wxAuiToolBarItem* item = bar.FindToolByIndex(i);
        if (!item->GetWindow() && item->GetKind() != wxITEM_SEPARATOR && !item->GetBitmapBundle().IsOk())
            missing.push_back(item->GetId());
    }
    return missing;
}

// A shown frame that records the ids of the tool and menu events its children let pass.
struct host_frame_t {
    host_frame_t()
    {
        frame = new wxFrame(nullptr, wxID_ANY, "host", wxDefaultPosition, wxSize(800, 400));
        frame->Bind(wxEVT_TOOL, [this](wxCommandEvent& e) { passed.push_back(e.GetId()); });
        frame->Show();
    }
    ~host_frame_t()
    {
        frame->Destroy();
        pump_events();
    }
    host_frame_t(const host_frame_t&) = delete;
    host_frame_t& operator=(const host_frame_t&) = delete;
    // A tool click as the tool bar sends it, starting at `window`.
    static void click(wxWindow* window, int id)
    {
        wxCommandEvent click(wxEVT_TOOL, id);
        click.SetEventObject(window);
        window->GetEventHandler()->ProcessEvent(click);
    }
    wxFrame* frame;
    std::vector<int> passed;
};

} // namespace dorevezuvi::testing
