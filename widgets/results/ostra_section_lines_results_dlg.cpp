// The section-lines results dialog (see ostra_section_lines_results_dlg.h).
#include "widgets/results/ostra_section_lines_results_dlg.h"

#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/stattext.h>

namespace OstrandWidgets {
namespace {

// Lets the user look through a section-lines record by month or by time step. The base class
// builds the controls and binds their events to small forwarding functions, which call virtual
// handlers that the derived class overrides. The derived constructor tests which kind of record it
// has, presets the choices and hides the controls that kind does not use. Each handler then writes
// the new selection into a field of the results control and asks for a repaint. The same event
// list serves binding and unbinding, so the two stay in step.
const wxEventType slider_events[] = {wxEVT_SCROLL_TOP,      wxEVT_SCROLL_BOTTOM,     wxEVT_SCROLL_LINEUP,
                                     wxEVT_SCROLL_LINEDOWN, wxEVT_SCROLL_PAGEUP,     wxEVT_SCROLL_PAGEDOWN,
                                     wxEVT_SCROLL_THUMBTRACK, wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_CHANGED};

wxStaticText* static_text(wxWindow* parent, const char* text)
{
    auto* label = new wxStaticText(parent, wxID_ANY, wxGetTranslation(text), wxDefaultPosition, wxDefaultSize, 0,
                                   "staticText");
    // A width of -1 turns wrapping off, so the label stays on one line.
    label->Wrap(-1);
    return label;
}

// The position of an item is the number the handlers pass on to the chart, so items must keep
// their order. The list must not be empty, as the first entry gets selected.
wxChoice* choice(wxWindow* parent, std::initializer_list<const char*> items)
{
    wxArrayString texts;
    for (const char* item : items)
        texts.Add(wxGetTranslation(item));
    auto* control = new wxChoice(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, texts, 0, wxDefaultValidator, "choice");
    control->SetSelection(0);
    return control;
}

// An index outside the list leaves the selection alone: with three entries, 3 or -1 keeps the
// first one selected. The sign is tested first because a negative number cast to unsigned would
// become a huge one.
void select_in(wxChoice* control, int index)
{
    if (index >= 0 && unsigned(index) < control->GetCount())
        control->SetSelection(index);
}

// The span is passed to the formatter with the time; the callers give 0 for the two end labels and
// the whole length of the simulation for the current time.
std::wstring time_text(double time, double span)
{
    std::wstring text;
    kx::format_time_value(time, text, span, L"%.2f");
    return text;
}

} // namespace

OstraSectionLinesResultsDlgBase::OstraSectionLinesResultsDlgBase(wxWindow* parent, wxWindowID id, const wxString& title,
                                                                 const wxPoint& position, const wxSize& size, long style)
    : wxDialog(parent, id, title, position, size, style, "dialog")
{
    SetSizeHints(wxDefaultSize, wxDefaultSize);
    main_sizer = new wxBoxSizer(wxVERTICAL);
    results_control = new OstraSectionLinesResultsControl(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                                          wxBORDER_SIMPLE | wxFULL_REPAINT_ON_RESIZE,
                                                          "Temperature results control");
    results_control->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
    main_sizer->Add(results_control, 1, wxEXPAND | wxALL, 5);

    choices_sizer = new wxBoxSizer(wxHORIZONTAL);
    month_label = static_text(this, "Month:");
    choices_sizer->Add(month_label, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    month_choice = choice(this, {"January", "February", "March", "April", "May", "June", "July", "August", "September",
                                 "October", "November", "December"});
    choices_sizer->Add(month_choice, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    width_type_label = static_text(this, "Width type:");
    choices_sizer->Add(width_type_label, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    width_type_choice = choice(this, {"Eq. air thickness (Sd)", "Even", "Real"});
    choices_sizer->Add(width_type_choice, 0, wxALL, 5);
    label_type_label = static_text(this, "Label type:");
    choices_sizer->Add(label_type_label, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    label_type_choice = choice(this, {"Accumulated Ma", "Total gc", "Max gc", "Temperature", "Pressure",
                                      "Vapour saturation pressure"});
    choices_sizer->Add(label_type_choice, 0, wxALL, 5);
    main_sizer->Add(choices_sizer, 0, box_sizer_flags(wxALIGN_CENTER, wxVERTICAL), 5);

    slider_sizer = new wxBoxSizer(wxVERTICAL);
    auto* slider_row = new wxBoxSizer(wxHORIZONTAL);
    // The two stretching spacers of proportion 1 and the slider of proportion 5 share the width
    // the labels leave, so the slider gets about five sevenths of it, centred.
    slider_row->Add(0, 0, 1, wxEXPAND, 5);
    start_time_label = static_text(this, "-");
    slider_row->Add(start_time_label, 0, wxALL, 5);
    // The range 0 to 1000 is a position along the time span and not a step number; OnSliderScroll
    // converts it.
    step_slider = new wxSlider(this, wxID_ANY, 0, 0, 1000, wxDefaultPosition, wxDefaultSize, wxSL_HORIZONTAL,
                               wxDefaultValidator, "slider");
    slider_row->Add(step_slider, 5, 0, 5);
    end_time_label = static_text(this, "-");
    slider_row->Add(end_time_label, 0, wxALL, 5);
    slider_row->Add(0, 0, 1, wxEXPAND, 5);
    slider_sizer->Add(slider_row, 1, wxEXPAND, 5);
    time_label = static_text(this, "-");
    slider_sizer->Add(time_label, 0, box_sizer_flags(wxALIGN_CENTER | wxBOTTOM, wxVERTICAL), 5);
    main_sizer->Add(slider_sizer, 0, wxEXPAND, 5);

    SetSizer(main_sizer);
    Layout();

    // Binding to the forwarding functions and not to the handlers lets the derived class override
    // the handlers without binding anything itself.
    month_choice->Bind(wxEVT_CHOICE, &OstraSectionLinesResultsDlgBase::month_choice_selected, this);
    width_type_choice->Bind(wxEVT_CHOICE, &OstraSectionLinesResultsDlgBase::width_type_choice_selected, this);
    label_type_choice->Bind(wxEVT_CHOICE, &OstraSectionLinesResultsDlgBase::label_type_choice_selected, this);
    for (wxEventType type : slider_events)
        step_slider->Bind(wxEventTypeTag<wxScrollEvent>(type), &OstraSectionLinesResultsDlgBase::slider_scrolled, this);
}

// The child controls still exist here, since wxWidgets deletes them in the base destructors that
// run after this body. Each Unbind must name the same event and function as its Bind, or it finds
// nothing to remove.
OstraSectionLinesResultsDlgBase::~OstraSectionLinesResultsDlgBase()
{
    month_choice->Unbind(wxEVT_CHOICE, &OstraSectionLinesResultsDlgBase::month_choice_selected, this);
    width_type_choice->Unbind(wxEVT_CHOICE, &OstraSectionLinesResultsDlgBase::width_type_choice_selected, this);
    label_type_choice->Unbind(wxEVT_CHOICE, &OstraSectionLinesResultsDlgBase::label_type_choice_selected, this);
    for (wxEventType type : slider_events)
        step_slider->Unbind(wxEventTypeTag<wxScrollEvent>(type), &OstraSectionLinesResultsDlgBase::slider_scrolled, this);
}

OstraSectionLinesResultsDlg::OstraSectionLinesResultsDlg(wxWindow* parent, hc::SectionElementResultsInput* record,
                                                         unit_system_ptr units)
    : OstraSectionLinesResultsDlgBase(parent, wxID_ANY, wxGetTranslation("Results"), wxDefaultPosition, wxSize(800, 566),
                                      wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    // Double buffering keeps the chart from flickering while the slider is dragged and each event
    // repaints it.
    SetDoubleBuffered(true);
    results_control->set_results(record);
    results_control->units = std::move(units);
    const auto* monthly = hc::as_monthly(record);
    const auto* simulation = hc::as_simulation(record);
    if (monthly) {
        // Setting the selection of a wxChoice from code sends no event, so no handler runs during
        // construction.
        select_in(width_type_choice, monthly->width_type);
        select_in(label_type_choice, monthly->label_type);
    } else {
        // Hiding through the sizer also takes the windows out of the layout. The casts give the
        // list a single element type, which the loop needs.
        for (wxWindow* window : {(wxWindow*)month_label, (wxWindow*)month_choice, (wxWindow*)label_type_label,
                                 (wxWindow*)label_type_choice})
            choices_sizer->Show(window, false);
    }
    // A monthly record keeps the three choices, a simulation keeps the width type and the slider,
    // and a record of neither kind keeps only the chart.
    if (!simulation) {
        main_sizer->Show(slider_sizer, false);
        if (!monthly) {
            choices_sizer->Show(width_type_label, false);
            choices_sizer->Show(width_type_choice, false);
        }
    } else {
        // With no step or a single one there is nothing to move between, so the slider row goes
        // away.
        if (simulation->step_count() < 2) {
            main_sizer->Show(slider_sizer, false);
        } else {
            start_time_label->SetLabel(wxString(time_text(simulation->start_time, 0)));
            end_time_label->SetLabel(wxString(time_text(simulation->end_time, 0)));
        }
        select_in(width_type_choice, simulation->width_type);
    }
    // Showing or hiding sizer items does not move the others; this call closes the gaps.
    Layout();
}

void OstraSectionLinesResultsDlg::OnMonthChoice(wxCommandEvent& event)
{
    // The list position is the month index, so January gives 0 and December 11.
    results_control->period = event.GetInt();
    results_control->Refresh();
    event.Skip();
}

void OstraSectionLinesResultsDlg::OnWidthTypeChoice(wxCommandEvent& event)
{
    results_control->width_type = event.GetInt();
    results_control->Refresh();
    event.Skip();
}

void OstraSectionLinesResultsDlg::OnLabelTypeChoice(wxCommandEvent& event)
{
    results_control->label_type = event.GetInt();
    results_control->Refresh();
    event.Skip();
}

void OstraSectionLinesResultsDlg::OnSliderScroll(wxScrollEvent& event)
{
    // Skipped before the early return, so that the event goes on to other handlers in both cases.
    event.Skip();
    const auto* simulation = hc::as_simulation(results_control->results);
    if (!simulation)
        return;
    double t = 0;
    // The step count is a std::size_t and is capped before the cast, as a larger value would not
    // fit an int.
    const int steps = int(std::min<std::size_t>(simulation->step_count(), std::size_t(INT32_MAX)));
    // One call gives two results: the step index to draw and, through t, the fraction used for the
    // time label. From 0 to 3600 seconds, a t of 0.5 gives 1800.
    const int index = hc::slider_step(event.GetPosition(), step_slider->GetMin(), step_slider->GetMax(), steps, &t);
    const double time = simulation->start_time + (simulation->end_time - simulation->start_time) * t;
    // The field that holds the month of a monthly record holds the step index of a simulation.
    results_control->period = index;
    results_control->Refresh();
    time_label->SetLabel(wxString(time_text(time, simulation->end_time - simulation->start_time)));
}

} // namespace OstrandWidgets
