// The spectrum dialog under the toolkit: points added, dragged, typed and removed with the mouse and keys,
// import through the replaced file dialog and the column chooser, export, clear, OK and Cancel, and the
// plot's pixels while a point is dragged.
#include "widgets/wavelength_curves/ostra_curve_dlg.h"

#include "app/application/gui_testing.h"
#include "widgets/plots/plot_control.h"
#include "widgets/prompts/prompts.h"
#include "widgets/prompts/resources.h"
#include "widgets/wavelength_curves/ostra_curve_multi_import_dlg.h"

#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <wx/app.h>
#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/dc.h>
#include <wx/panel.h>
#include <wx/choice.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

namespace OstrandWidgets {
namespace {

using namespace dorevezuvi::testing;

// The default position stands for the middle of the window. The assertion ends this helper alone,
// so a caller carries on after a failed move and the test is merely marked as failed.
void click(wxWindow* window, wxPoint at = wxDefaultPosition)
{
    if (at == wxDefaultPosition)
        at = wxPoint(window->GetClientSize().x / 2, window->GetClientSize().y / 2);
    ASSERT_TRUE(move_mouse_to(window, at));
    // The simulator clicks wherever the pointer is, so the move has to come first, and the events
    // are pumped so that the handlers have run on return.
    wxUIActionSimulator().MouseClick();
    pump_events();
}

// Types as a user would and confirms with Enter, which makes the dialog apply the coordinates.
// False means that the box never got the focus.
bool type_into(wxTextCtrl* field, const wxString& keys)
{
    click(field);
    // Simulated keys go to whichever window has the focus, so typing must wait for it.
    if (!pump_until([&] { return field->HasFocus(); }))
        return false;
    // The old text is selected so that the first key replaces it instead of adding to it.
    field->SelectAll();
    wxUIActionSimulator().Text(keys.utf8_str());
    wxUIActionSimulator().Char(WXK_RETURN);
    pump_events();
    return true;
}

// Replaces the message box and the file dialog for one test and records what they were asked.
struct prompts_fixture {
    prompts_fixture()
    {
        // Set before a dialog is created, since the tool icons are loaded in its constructor.
        set_resources_folder(QUORVEL_WIDGET_RESOURCES);
        // The replacements capture this fixture, so it has to stay alive while they are installed.
        // The earlier functions are kept for the destructor to put back.
        previous_box = dorevezuvi::set_message_box([this](const std::string& text, const std::string& caption, long) {
            messages.push_back(caption + ": " + text);
            return long(dorevezuvi::message_ok);
        });
        previous_chooser = dorevezuvi::set_file_chooser([this](const std::string& title, const std::string& wildcard, bool save,
                                                               const dorevezuvi::file_dialog_options& options) {
            asked.push_back(title + " | " + wildcard + (save ? " | save" : " | open"));
            parents.push_back(options.parent);
            // Runs before the answer is returned, and so before the import can open the column
            // chooser. A test uses this moment to queue its reply to that chooser.
            if (on_choose)
                on_choose();
            return answer;
        });
        folder = std::filesystem::temp_directory_path() / ("spectrum_dialog_" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
    }
    ~prompts_fixture()
    {
        // Put back first, because the installed functions would otherwise point to a destroyed
        // fixture in the next test.
        dorevezuvi::set_message_box(previous_box);
        dorevezuvi::set_file_chooser(previous_chooser);
        std::filesystem::remove_all(folder);
    }
    std::string file(const std::string& name, const std::string& content)
    {
        const std::string path = (folder / name).string();
        // The temporary stream closes at the end of the statement, so the content is on disk
        // before the path is used. Binary mode keeps the line breaks as given.
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    std::vector<std::string> messages, asked;
    std::vector<wxWindow*> parents; // of each file dialog asked for
    // The default value has an empty path, which the dialog takes as a cancelled file dialog.
    dorevezuvi::file_choice answer;
    std::function<void()> on_choose;
    std::filesystem::path folder;
    dorevezuvi::message_box_function previous_box;
    dorevezuvi::file_chooser_function previous_chooser;
};

// Answers the column chooser that the import opens next: picks an entry and confirms.
void answer_chooser_with(int entry, std::vector<wxString>* offered)
{
    // ShowModal blocks the import handler, so the reply cannot follow it in the test. It is queued
    // instead and runs inside the chooser's own event loop. `offered` is used at that later time
    // and must still exist then.
    wxTheApp->CallAfter([entry, offered] {
        for (wxWindow* window : wxTopLevelWindows) {
            auto* chooser = dynamic_cast<OstraSpectrumMultiImportDlg*>(window);
            // The spectrum dialog is a top-level window too, so the type is checked, and EndModal
            // may be called only on a dialog that is running modally.
            if (!chooser || !chooser->IsModal())
                continue;
            // The names are recorded before the answer closes the chooser, so the test can compare
            // them afterwards.
            for (unsigned i = 0; i < chooser->column_choice->GetCount(); ++i)
                offered->push_back(chooser->column_choice->GetString(i));
            chooser->column_choice->SetSelection(entry);
            chooser->EndModal(wxID_OK);
        }
    });
}

// Converts a point's coordinates to plot pixels using the current view, so the plot must have been
// painted after its last change.
wxPoint on_screen(const PlotControl* plot, float x, float y) { return {plot->editor().screen_x(x), plot->editor().screen_y(y)}; }

TEST(SpectrumDialog, OpensEmptyAndCancelKeepsNothing)
{
    prompts_fixture prompts;
    OstraSpectrumDlg dialog(nullptr, {}, {}, L"empty");
    EXPECT_EQ(dialog.GetTitle(), "Spectrum");
    EXPECT_FALSE(dialog.x_text->IsEnabled());
    EXPECT_FALSE(dialog.y_text->IsEnabled());
    // The boxes are created empty, so this text shows that the plot reported "no selection" while
    // the dialog was being built.
    EXPECT_EQ(dialog.x_text->GetValue(), "0.000000");
    EXPECT_EQ(dialog.y_text->GetValue(), "0.000000");
    const int result = show_modal_with(dialog, [&] { click(dialog.cancel_button); });
    EXPECT_EQ(result, wxID_CANCEL);
}

TEST(SpectrumDialog, PointsAreAddedDraggedTypedAndRemovedWithTheMouse)
{
    prompts_fixture prompts;
    OstraSpectrumDlg dialog(nullptr, {400, 500, 600}, {0.1f, 0.5f, 0.2f}, L"glass");
    PlotControl* plot = dialog.plot;
    const int result = show_modal_with(dialog, [&] {
        grab_window(plot); // paints, so that the plot knows its view

        click(dialog.add_point_button);
        // 450 lies between 400 and 500, so the new point is expected at index 1.
        click(plot, on_screen(plot, 450, 0.3f));
        ASSERT_EQ(plot->editor().xs().size(), 4u);
        // A click lands on a whole pixel, which is why the wavelength may differ a little from
        // 450.
        EXPECT_NEAR(plot->editor().xs()[1], 450, 2);
        // Adding a point also selects it, which enables the boxes and fills them with its
        // coordinates.
        EXPECT_TRUE(dialog.x_text->IsEnabled());
        EXPECT_NEAR(std::stod(dialog.x_text->GetValue().ToStdString()), plot->editor().xs()[1], 1e-3);

        click(dialog.move_points_button);
        // Painted again so that on_screen works with the view that includes the new point.
        grab_window(plot);
        const wxPoint start = on_screen(plot, 600, 0.2f);
        ASSERT_TRUE(move_mouse_to(plot, start));
        wxUIActionSimulator simulator;
        simulator.MouseDown();
        pump_events();
        // Pixel rows count downwards, so -10 moves the point up and raises its value.
        ASSERT_TRUE(move_mouse_to(plot, start + wxPoint(-20, -10)));
        // The motion event can arrive late; releasing the button before the drag has begun would
        // test a plain click.
        EXPECT_TRUE(pump_until([&] { return plot->editor().drag_state() == drag_dragging; }));
        simulator.MouseUp();
        pump_events();
        EXPECT_EQ(plot->editor().drag_state(), drag_idle);
        EXPECT_LT(plot->editor().xs().back(), 600) << "dragged left";
        EXPECT_GT(plot->editor().ys().back(), 0.2f) << "and up";

        // The dragged point is still selected after the release, so the typed wavelength moves
        // that point.
        ASSERT_TRUE(type_into(dialog.x_text, "700"));
        EXPECT_FLOAT_EQ(plot->editor().xs().back(), 700);
        ASSERT_TRUE(type_into(dialog.y_text, "letters"));
        EXPECT_FLOAT_EQ(plot->editor().xs().back(), 700) << "text that is no number changes nothing";
        // "nan" passes the text conversion and is stopped by the finite check in read_coordinate,
        // unlike "letters", which fails to convert.
        ASSERT_TRUE(type_into(dialog.y_text, "nan"));
        EXPECT_TRUE(std::isfinite(plot->editor().ys().back()));
        ASSERT_TRUE(type_into(dialog.y_text, "0.75"));
        EXPECT_FLOAT_EQ(plot->editor().ys().back(), 0.75f);

        click(dialog.remove_point_button);
        grab_window(plot);
        // The point at 400 goes, leaving 450, 500 and the one typed to 700. No point is selected
        // afterwards, so the boxes are disabled again.
        click(plot, on_screen(plot, 400, 0.1f));
        EXPECT_EQ(plot->editor().xs().size(), 3u);
        EXPECT_FALSE(dialog.x_text->IsEnabled());
        click(dialog.ok_button);
    });
    EXPECT_EQ(result, wxID_OK);
    std::vector<float> lambdas, values;
    std::wstring name;
    // The dialog object outlives its modal loop, so the result can still be read after OK.
    dialog.get_spectrum(lambdas, values, name);
    ASSERT_EQ(lambdas.size(), 3u);
    EXPECT_FLOAT_EQ(lambdas.back(), 700);
    EXPECT_FLOAT_EQ(values.back(), 0.75f);
    EXPECT_EQ(name, L"glass");
    EXPECT_TRUE(prompts.messages.empty());
}

TEST(SpectrumDialog, RemovingFromTooFewPointsIsRefused)
{
    prompts_fixture prompts;
    OstraSpectrumDlg dialog(nullptr, {400, 500}, {0.1f, 0.5f}, L"two");
    show_modal_with(dialog, [&] {
        grab_window(dialog.plot);
        click(dialog.remove_point_button);
        // The click hits a point exactly, so the refusal comes from the number of points and not
        // from a miss. One message is shown and both points stay.
        click(dialog.plot, on_screen(dialog.plot, 400, 0.1f));
        click(dialog.cancel_button);
    });
    EXPECT_EQ(prompts.messages, (std::vector<std::string>{"Error: Can't remove ."}));
    EXPECT_EQ(dialog.plot->editor().xs().size(), 2u);
}

TEST(SpectrumDialog, ImportChoosesAColumnExportWritesAndClearEmpties)
{
    prompts_fixture prompts;
    const std::string table = prompts.file("glass.nk", "wl n k\n0.4 1.5 0.01\n0.5 1.4 0.02\n");
    const std::string header_only = prompts.file("header.txt", "wl n k\n");
    const std::string exported = (prompts.folder / "out.txt").string();
    // An existing target shows that the export replaces the old content as a whole.
    prompts.file("out.txt", "an old file");
    std::vector<wxString> offered;

    OstraSpectrumDlg dialog(nullptr, {1, 2}, {3, 4}, L"before");
    std::vector<float> after_refusal;
    std::string written;
    std::vector<float> after_clear_lambdas, after_clear_values;
    const int result = show_modal_with(dialog, [&] {
        // Filter 1 is the text filter. The file has a header and no numbers, so the import stops
        // at the format message.
        prompts.answer = {header_only, 1};
        click(dialog.import_button);
        std::vector<float> values;
        // Read right after the refused import, before the next one replaces the points.
        dialog.plot->get_points(after_refusal, values);

        // Filter 0 reads micrometres, so 0.4 and 0.5 arrive as 400 and 500.
        prompts.answer = {table, 0};
        // Entry 1 is "k", which is column 2 of the table; the exported values 0.01 and 0.02 below
        // confirm the shift by one.
        prompts.on_choose = [&] { answer_chooser_with(1, &offered); };
        click(dialog.import_button);
        // Reset so that the export's file dialog does not queue another reply for a chooser that
        // will not open.
        prompts.on_choose = nullptr;

        prompts.answer = {exported, 0};
        click(dialog.export_button);
        std::ifstream in(exported, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        written = bytes.str();

        prompts.answer = {};
        click(dialog.export_button); // cancelled: nothing happens

        click(dialog.clear_button);
        dialog.plot->get_points(after_clear_lambdas, after_clear_values);
        click(dialog.ok_button);
    });
    EXPECT_EQ(result, wxID_OK);
    // The one message comes from the refused import; neither the successful export nor the
    // cancelled one may add another.
    EXPECT_EQ(prompts.messages, (std::vector<std::string>{"Error: Invalid file format."}));
    EXPECT_EQ(after_refusal, (std::vector<float>{1, 2})) << "a refused import changes nothing";
    EXPECT_EQ(offered, (std::vector<wxString>{"n", "k"}));
    EXPECT_EQ(written, "lambdas values\r\n400 0.01\r\n500 0.02\r\n");
    EXPECT_TRUE(after_clear_lambdas.empty());
    EXPECT_TRUE(after_clear_values.empty());
    ASSERT_GE(prompts.asked.size(), 2u);
    EXPECT_EQ(prompts.asked[0], "Select a file | nk files (*.nk)|*.nk|txt files (*.txt)|*.txt | open");
    EXPECT_EQ(prompts.asked[2], "Select a file | all files (*.txt)|*.txt | save");
    // each file dialog opens over the spectrum dialog, which is modal
    EXPECT_EQ(prompts.parents, std::vector<wxWindow*>(prompts.asked.size(), &dialog));
    std::vector<float> lambdas, values;
    std::wstring name;
    // Clear was pressed before OK, so the name is expected to survive the removal of the points.
    dialog.get_spectrum(lambdas, values, name);
    EXPECT_EQ(name, L"glass") << "named after the imported file";
}

TEST(SpectrumDialog, ExportFailureIsReportedAndTheChooserCanBeCancelled)
{
    prompts_fixture prompts;
    const std::string table = prompts.file("glass.txt", "wl n k\n400 1.5 0.01\n");
    OstraSpectrumDlg dialog(nullptr, {1}, {2}, L"kept");
    show_modal_with(dialog, [&] {
        // The folder does not exist, so the writer cannot create its temporary file and the dialog
        // has to report the failure.
        prompts.answer = {(prompts.folder / "missing" / "out.txt").string(), 0};
        click(dialog.export_button);
        prompts.answer = {table, 1};
        // The same queued reply as in answer_chooser_with, but it cancels the chooser.
        prompts.on_choose = [] {
            wxTheApp->CallAfter([] {
                for (wxWindow* window : wxTopLevelWindows)
                    if (auto* chooser = dynamic_cast<OstraSpectrumMultiImportDlg*>(window); chooser && chooser->IsModal())
                        chooser->EndModal(wxID_CANCEL);
            });
        };
        click(dialog.import_button);
        click(dialog.cancel_button);
    });
    // Cancelling the chooser is no error, so the failed export alone leaves a message.
    EXPECT_EQ(prompts.messages,
              (std::vector<std::string>{"Error: An error occurred while trying to save the file. Operation aborted."}));
    std::vector<float> lambdas, values;
    std::wstring name;
    dialog.get_spectrum(lambdas, values, name);
    // The points and the name from the constructor are still there, as the import returns before
    // changing either.
    EXPECT_EQ(lambdas, (std::vector<float>{1}));
    EXPECT_EQ(name, L"kept");
}

TEST(SpectrumDialog, ChooserListsNamesAndSelectsTheFirst)
{
    OstraSpectrumMultiImportDlg empty(nullptr, {});
    // on_import relies on -1 for an empty list to tell "nothing to choose" from the first entry.
    EXPECT_EQ(empty.get_selection(), -1);
    // An empty name still takes up an entry; dropping it would shift the entries after it against
    // the table's columns.
    OstraSpectrumMultiImportDlg two(nullptr, {L"n", L""});
    EXPECT_EQ(two.get_selection(), 0);
    EXPECT_EQ(two.column_choice->GetCount(), 2u);
    EXPECT_EQ(two.GetTitle(), "Multiple values");
}

TEST(PlotControl, DraggedPointShowsABlueBoxOverBlackAxes)
{
    test_frame_t frame(wxSize(240, 140));
    set_resources_folder(QUORVEL_WIDGET_RESOURCES);
    // The parent panel owns the plot, so the test does not delete it.
    auto* plot = new PlotControl(frame.panel, wxID_ANY, wxPoint(0, 0), wxSize(220, 120));
    ASSERT_TRUE(frame.show());
    // Both ranges are 20 wide, which gives round scales: (220 - 40) / 20 is 9 pixels across and
    // (120 - 40) / 20 is 4 pixels down.
    plot->set_points({0, 10, 20}, {0, 10, 20});
    plot->set_mode(plot_mode_move);
    // Draws into an image instead of reading the screen, with a fixed size and font, so that the
    // sampled pixels do not depend on the desktop.
    auto paint = [&] {
        return paint_to_image(wxSize(220, 120), *wxWHITE, [&](wxDC& dc) {
            dc.SetFont(wxFont(10, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
            plot->draw(dc, wxRect(0, 0, 220, 120));
        });
    };
    paint(); // the view: margin 20, 9 pixels per x unit, 4 per y unit; point (10, 10) at (110, 60)
    // Events go straight to the plot's handler with exact positions, so the real pointer plays no
    // part in this test.
    auto send = [&](wxEventType type, int x, int y) {
        wxMouseEvent event(type);
        event.SetPosition(wxPoint(x, y));
        event.SetEventObject(plot);
        plot->GetEventHandler()->ProcessEvent(event);
    };
    send(wxEVT_LEFT_DOWN, 110, 60);
    // 30 pixels right and 20 up from the pressed point; the button is still down when the image is
    // taken.
    send(wxEVT_MOTION, 140, 40);
    const wxImage image = paint();
    // During the drag the blue box follows the pointer while the red mark stays at the point's old
    // place, so both positions are sampled. The white sample lies away from the axes and the
    // points.
    EXPECT_TRUE(samples_match(image, {
                                         {"dragged box", {140, 40}, *wxBLUE},
                                         {"x axis", {60, 100}, *wxBLACK},
                                         {"y axis", {20, 30}, *wxBLACK},
                                         {"selected point", {110, 60}, *wxRED},
                                         {"field", {150, 90}, *wxWHITE},
                                     }));
    send(wxEVT_LEFT_UP, 140, 40);
    // A window must not be destroyed while it holds the mouse capture, so it is given back here if
    // the release event has not done so.
    if (plot->HasCapture())
        plot->ReleaseMouse();
}

} // namespace
} // namespace OstrandWidgets
