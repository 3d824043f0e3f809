// The title-bar mode shared by the panels that float alone in a captionless window: Minimize, Maximize
// and Close tools at the right end of the tool bar, and a press on empty tool-bar space that drags the
// window (a double click there maximizes or restores it).
#pragma once

#include <wx/aui/auibar.h>
#include <wx/toplevel.h>

namespace dorevezuvi {

// The three frame tools' ids, taken once at program start.
int id_panel_minimize();
int id_panel_maximize();
int id_panel_close();

// Which tool-bar items a press must miss to move the window: the tools only (the filter's pieces,
// separators and spacers are title-bar space), or every item of the bar.
enum class title_bar_space { outside_tools, outside_items };

class panel_title_bar_t {
public:
    // Adds the stretch spacer and the three tools to `bar`, binds them on `panel` and the bar's mouse.
    panel_title_bar_t(wxWindow* panel, wxAuiToolBar* bar, title_bar_space space = title_bar_space::outside_tools);
    ~panel_title_bar_t();
    panel_title_bar_t(const panel_title_bar_t&) = delete;
    panel_title_bar_t& operator=(const panel_title_bar_t&) = delete;

    bool dragging() const { return dragging_; }

private:
    wxTopLevelWindow* top_window() const;
    // Whether a press at `point` (bar coordinates) is on the bar's items rather than its empty space.
    bool tool_at(const wxPoint& point) const;
    // Whether a press at `point` drags the window: on the bar, off its items.
    bool title_space_at(const wxPoint& point) const;
    // Ends a press whose release never came to the bar, before the next one.
    void end_unfinished_press();
    void on_left_down(wxMouseEvent& event);
    void on_left_up(wxMouseEvent& event);
    void on_motion(wxMouseEvent& event);
    void on_double_click(wxMouseEvent& event);
    void on_capture_lost(wxMouseCaptureLostEvent& event);

    wxWindow* panel_;
    wxAuiToolBar* bar_;
    title_bar_space space_;
    bool dragging_ = false;
    wxPoint last_mouse_{0, 0};
};

} // namespace dorevezuvi
