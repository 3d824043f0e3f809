// The controller's graph operations behind one graph view's menus.
#include "app/application/graph_menu_target.h"

#include "app/GraphEditor/queries.h"

#include <wx/textdlg.h>

#include "app/application/app_manager.h"
#include "app/application/message_box.h"
#include "app/application/panels.h"
#include "app/application/popups.h"
#include "app/application/web_logger.h"
#include "app/commands/volume_box.h"
#include "app/import/import_3dm.h"
#include "app/import/import_skp.h"
#include "app/graph_editing/graph_operations.h"
#include "app/import/assimp_import.h"
#include "app/import/wavelength_files.h"
#include "app/graph_editing/node_documentation.h"
#include "app/main_window/create_instance_dialog.h"
#include "app/main_window/main_frame.h"
#include "app/pixel_conversion/texture_loader.h"

namespace dorevezuvi {
namespace {

// A line of text from a modal dialog over `parent`; empty when cancelled.
std::optional<wxString> ask_text(wxWindow* parent, const wxString& message, const wxString& caption, const wxString& value)
{
    wxTextEntryDialog dialog(parent, message, caption, value, wxOK | wxCANCEL | wxCENTRE);
    // Cancelling gives nullopt, while OK on a blank field gives an engaged optional holding an
    // empty string. Callers can therefore tell "leave everything alone" from "the user really
    // entered nothing".
    if (dialog.ShowModal() != wxID_OK)
        return std::nullopt;
    return dialog.GetValue();
}

} // namespace

// Ends silently when the controller has no object factory or when no page can be made for the
// node; no message box is shown in either case.
void app_menu_target_t::node_documentation(const iface::iptr<quorvel::api::i_node1_t>& node)
{
    auto registry = controller_.get_object_factory();
    if (!registry)
        return;
    const auto page = node_documentation_page(*registry, node);
    if (!page)
        return;
    // The page's bytes are decoded with the C library's current locale. If they are not valid in
    // it, wxString comes out empty and the popup has no text.
    const wxString text(page->c_str(), wxConvLibc);
    // Show() does not block, so the popup has to outlive this function. That is why it is created
    // with new under the main frame rather than on the stack like the modal dialogs here.
    auto* popup = new HtmlPopupWindow(controller_.main_frame(), "Node Reference", text, wxSize(840, 400));
    popup->SetBackgroundColour(wxColour(20, 20, 20, 255));
    popup->inner_panel()->set_page(text);
    popup->Show();
}

// The namespace qualifier is required here and in the forwarding methods below. Inside the class,
// the unqualified name finds the member, which hides the free function of the same name and takes
// different arguments.
void app_menu_target_t::delete_connection_point(const point_t& point) { dorevezuvi::delete_connection_point(controller_, point); }

void app_menu_target_t::connect_to_new_node(const iface::guid_t& core_class, const point_t& point)
{
    dorevezuvi::connect_to_new_node(controller_, graph_, core_class, point);
}

void app_menu_target_t::add_output_preset(const std::string& label, const std::string& expression, const point_t& point)
{
    const auto renderer = dorevezuvi::add_output_preset(controller_, graph_, label, expression, point);
    show_new_output(renderer, label);
}

// Shared by the output preset and light channel entries. `renderer` is the node that owns the new
// output, and `name` is passed on to each matching view with it.
void app_menu_target_t::show_new_output(const iface::iptr<GraphEditor::i_node_t>& renderer, const std::string& name)
{
    // every render view whose selected tab shows that renderer opens a tab for the new output
    const auto node = iface::identity(renderer);
    controller_.for_each_panel<RenderView>([&](RenderView* view) {
        // Both sides go through iface::identity, so the match does not depend on which interface
        // pointer each side holds. The test on node keeps a null renderer from matching a view
        // that has none, since two nulls would compare equal.
        if (node && iface::identity(view->current_renderer()).get() == node.get())
            view->add_page(node, name);
    });
}

void app_menu_target_t::add_light_channel(const point_t& point)
{
    const auto typed = ask_text(panel_, "Channel label:", "Add light channel...", wxEmptyString);
    if (!typed)
        return;
    // A blank label confirmed with OK is not a cancel: it gets this far and is left to
    // valid_channel_label. A label such as key's brings up the message and adds nothing, and a
    // false result from the operation opens no tab.
    const std::string label = wx_to_utf8(*typed);
    if (!valid_channel_label(label))
        show_message(channel_label_message, "Message", message_ok | message_centre);
    else if (dorevezuvi::add_light_channel(controller_, graph_, label, point))
        show_new_output(GraphEditor::owner_node_of(point), label);
}

void app_menu_target_t::extract_output(const iface::iptr<GraphEditor::i_node_t>& node, const std::string& output_name)
{
    dorevezuvi::extract_output(controller_, graph_, node, output_name);
}

void app_menu_target_t::smooth_mesh(const iface::iptr<GraphEditor::i_node_t>& node, float angle)
{
    dorevezuvi::smooth_mesh(controller_, node, angle);
}

void app_menu_target_t::delete_nodes(const node_set& nodes) { dorevezuvi::delete_nodes(controller_, nodes); }

void app_menu_target_t::create_instances(const iface::iptr<GraphEditor::i_node_t>& node)
{
    CreateInstanceDialog dialog(panel_);
    if (dialog.ShowModal() != wxID_OK)
        return;
    // The order is a contract with parse_instance_fields, which receives bare strings and can tell
    // them apart just by position. Of the 22 entries, 0 to 2 are the counts, 12 to 14 the rotation
    // and 21 the scale variance. Adding or moving a field here means changing the parser too. The
    // pointers refer to members of the dialog, so it must stay alive until the texts are copied.
    const wxString* fields[] = {&dialog.m_numX, &dialog.m_numY, &dialog.m_numZ,
                                &dialog.m_translationX, &dialog.m_translationY, &dialog.m_translationZ,
                                &dialog.m_translationDeltaX, &dialog.m_translationDeltaY, &dialog.m_translationDeltaZ,
                                &dialog.m_translationVarianceX, &dialog.m_translationVarianceY, &dialog.m_translationVarianceZ,
                                &dialog.m_rotationX, &dialog.m_rotationY, &dialog.m_rotationZ,
                                &dialog.m_rotationVarianceX, &dialog.m_rotationVarianceY, &dialog.m_rotationVarianceZ,
                                &dialog.m_scaleX, &dialog.m_scaleY, &dialog.m_scaleZ, &dialog.m_scaleVariance};
    std::vector<std::string> texts;
    for (const wxString* field : fields)
        texts.push_back(wx_to_utf8(*field));
    instance_grid_t grid;
    // If the fields do not parse, no instances are created and this method shows no message.
    if (parse_instance_fields(texts, grid))
        dorevezuvi::create_instances(controller_, node, grid);
}

void app_menu_target_t::rename_node(const iface::iptr<iface::i_unknown_map_t>& node)
{
    if (!node)
        return;
    // Stays empty when the node has no string under "name", so the dialog then opens with a blank
    // field instead of being skipped.
    std::string current;
    if (auto text = iface::query<iface::i_string_t>(node->get("name")))
        current = text->str();
    const auto typed = ask_text(panel_, "New name:", "Rename...", wxString::FromUTF8(current));
    if (typed)
        dorevezuvi::rename_node(controller_, node, wx_to_utf8(*typed));
}

// Works on the graph passed by the caller, not on graph_ as the neighbouring operations do.
void app_menu_target_t::duplicate_nodes(const iface::iptr<GraphEditor::i_graph_t>& graph, const item_set& items)
{
    dorevezuvi::duplicate_nodes(controller_, graph, items);
}

void app_menu_target_t::add_container(const vector2f& position) { dorevezuvi::add_container(controller_, graph_, position); }
void app_menu_target_t::add_input_point() { dorevezuvi::add_input_point(controller_, graph_); }
void app_menu_target_t::add_output_point() { dorevezuvi::add_output_point(controller_, graph_); }

void app_menu_target_t::add_node(const iface::guid_t& core_class, const vector2f& position)
{
    dorevezuvi::add_node(controller_, graph_, core_class, position);
}

void app_menu_target_t::add_models_from_file(const vector2f& position)
{
    const std::string path = choose_file("Add from file...", model_files_wildcard, false, {panel_});
    if (path.empty())
        return;
    const std::string extension = file_extension(path);
    // The logger may be null. Logging comes before the importer is chosen, so that extensions
    // without an importer are recorded as well; the extension is passed, not the path.
    if (auto& logger = controller_.get_web_logger())
        logger->log(5, extension);
    switch (model_importer_for(extension)) {
    case model_importer::assimp:
        // The lambda must use the graph and position it is handed, not graph_ and position. When
        // the view shows a material's container, the model goes into the graph holding the scene
        // instead, where it can render.
        add_model_node(controller_, path, graph_, position, [&](const auto& graph, const vector2f& at) {
            return import_assimp_into_scene(std::filesystem::u8path(path), controller_, at, graph);
        });
        break;
    // Unlike the assimp importer, which shows its own failure and still hands back its container,
    // this one and the SketchUp one throw on a bad file. Nothing is caught here, so add_model_node
    // or its callers have to deal with it.
    case model_importer::rhino:
        add_model_node(controller_, path, graph_, position, [&](const auto& graph, const vector2f& at) {
            return import_3dm_into_scene(std::filesystem::u8path(path), controller_, at, graph);
        });
        break;
    case model_importer::sketchup:
        add_model_node(controller_, path, graph_, position, [&](const auto& graph, const vector2f& at) {
            return import_skp_into_scene(std::filesystem::u8path(path), controller_, at, graph);
        });
        break;
    case model_importer::none:
        // a kind no importer takes: only the usage event above
        break;
    }
}

void app_menu_target_t::add_image_texture_from_file(const vector2f& position)
{
    const std::string path = choose_file(
        "Add from file...",
        "All image files (*.png;*.jpg;*.jpeg;*.bmp;*.tga;*.tif;*.tiff;*.hdr;*.exr;*.ies)|"
        "*.png;*.jpg;*.jpeg;*.bmp;*.tga;*.tif;*.tiff;*.hdr;*.exr;*.ies",
        false, {panel_});
    if (path.empty())
        return;
    add_file_node(controller_, graph_, [&] {
        std::pair<float, float> at{position[0], position[1]};
        // The path is UTF-8, hence u8path: a filesystem path built straight from the string would
        // use the platform's narrow encoding, which on Windows can garble non-ASCII names.
        return iface::query<GraphEditor::i_node_t>(load_image_texture(
            std::filesystem::u8path(path), &controller_, at, iface::query<iface::i_unknown_t>(graph_), false));
    });
}

// For smoke.vdb, the plain entry adds a node named "smoke" and the boxed one adds "Volume Box
// (smoke)".
void app_menu_target_t::add_volume_from_file(const vector2f& position, bool boxed)
{
    const std::string path = choose_file("Add from file...", "All volume files (*.vdb)|*.vdb", false, {panel_});
    if (path.empty())
        return;
    const auto make = [&](const iface::iptr<GraphEditor::i_graph_t>& graph, const vector2f& at) {
        // create_volume_box hands its node back through this argument. It starts out null, so a
        // call that leaves it unset makes the lambda return null.
        iface::iptr<GraphEditor::i_node_t> node;
        create_volume_box(node, path, controller_, at, graph, boxed);
        return node;
    };
    // a grid node stays where it was asked for; a box renders, and so goes into the scene as a model does
    if (boxed)
        add_renderable_file_node(controller_, graph_, position, make);
    else
        add_file_node(controller_, graph_, [&] { return make(graph_, position); });
}

void app_menu_target_t::add_spectrum_from_file(const vector2f& position)
{
    const std::string path = choose_file("Add spectrum from file...", "Spectrum files (*.spd)|*.spd", false, {panel_});
    if (path.empty())
        return;
    // The imported node does not become the selection, unlike a model or volume: glass.spd adds
    // "glass spectrum" and the previous selection stays.
    add_file_command(controller_, graph_,
                     [&] { return import_spectrum_file(std::filesystem::u8path(path), controller_, position, graph_); });
}

void app_menu_target_t::add_nk_from_file(const vector2f& position)
{
    const std::string path =
        choose_file("Add Refraction-Absorption from file...", "Refraction-Absorption files (*.nk)|*.nk", false, {panel_});
    if (path.empty())
        return;
    // One file yields two nodes: gold.nk gives "gold refraction" and "gold absorption". Each
    // sample line needs three numbers, as in 400 1.6 1.9, so a two-column spectrum file chosen
    // here is refused with "File format not supported" and adds nothing.
    add_file_command(controller_, graph_,
                     [&] { return import_nk_spectrum_file(std::filesystem::u8path(path), controller_, position, graph_); });
}

} // namespace dorevezuvi
