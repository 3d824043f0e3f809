// The graph menus and the end of a drag in the running controller: entries bound on the view run the
// operation of the menu last shown, and a drop always gives the mouse back and leaves the controller idle.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <wx/menu.h>
#include <wx/panel.h>

#include <openvdb/io/File.h>
#include <openvdb/io/Stream.h>
#include <openvdb/openvdb.h>

#include "app/GraphEditor/events.h"
#include "app/GraphEditor/queries.h"
#include "app/application/app_manager.h"
#include "app/application/controller_testing.h"
#include "app/application/graph_view.h"
#include "app/application/gui_testing.h"
#include "app/application/test_folder.h"
#include "app/commands/connections.h"
#include "app/commands/node_helpers.h"
#include "app/import/import_ui.h"
#include "app/main_window/main_frame.h"
#include "core/api/ids.h"

namespace dorevezuvi {
namespace {

namespace fs = std::filesystem;
using iface::iptr;
using testing::answering_import_ui_t;
using testing::controller_holder_t;
using testing::message_recorder_t;
using testing::pump_events;
using testing::temp_folder_t;

struct graph_menus_gui_test : ::testing::Test {
    graph_menus_gui_test()
    {
        c->set_main_frame(new MainFrame(c.controller, wxDEFAULT_FRAME_STYLE));
        c->main_frame()->Show();
        // a drag captures the mouse in the main window, which takes it only once the window is on the screen
        EXPECT_TRUE(testing::wait_until_laid_out(c->main_frame()));
        c->find_app_folder(QUORVEL_CORE_DIR);
        bound = c->bind_render_core(11);
        c->new_project();
        panel = new wxPanel(c->main_frame());
    }
    iptr<GraphEditor::i_node_t> add(const char* name)
    {
        auto node = make_graph_node(iface::query<iface::i_unknown_t>(c->root_graph()), c->get_object_factory(),
                                    quorvel::api::clsids::SRTTransform, name, GraphEditor::vector2f{{0, 0}});
        attach_node_to_graph(node);
        return node;
    }
    // The id of the entry labelled `label` in a context menu for `item`; the menu is gone afterwards.
    int entry_id(const iptr<GraphEditor::i_node_t>& item, const char* label)
    {
        wxMenu menu;
        c->fill_context_menu(panel, &menu, c->root_graph(), iface::query<GraphEditor::i_pickable_t>(item));
        return menu.FindItem(label);
    }
    void choose(int id)
    {
        wxCommandEvent chosen(wxEVT_MENU, id);
        panel->ProcessWindowEvent(chosen);
    }
    controller_holder_t c;
    message_recorder_t messages{message_ok};
    bool bound = false;
    wxPanel* panel = nullptr;
};

TEST_F(graph_menus_gui_test, AChosenEntryRunsTheOperationOfTheMenuLastBuilt)
{
    ASSERT_TRUE(bound);
    auto first = add("first"), second = add("second");
    const int first_delete = entry_id(first, "Delete Node");
    ASSERT_NE(first_delete, wxNOT_FOUND);
    const int second_delete = entry_id(second, "Delete Node");
    EXPECT_EQ(first_delete, second_delete); // the pool gives the same place the same id
    const std::size_t pool = c->menu_ids().size();
    choose(second_delete);
    EXPECT_EQ(c->root_graph()->nodes().count(second), 0u);
    EXPECT_EQ(c->root_graph()->nodes().count(first), 1u);
    EXPECT_EQ(entry_id(first, "Delete Node"), first_delete);
    EXPECT_EQ(c->menu_ids().size(), pool);

    wxMenu empty_canvas;
    c->fill_context_menu(panel, &empty_canvas, c->root_graph(), nullptr);
    ASSERT_NE(empty_canvas.FindItem("Add"), wxNOT_FOUND);
    EXPECT_NE(empty_canvas.FindItem("Container"), wxNOT_FOUND); // inside "Add"
}

TEST_F(graph_menus_gui_test, ADropGivesTheMouseBackAndEndsInIdle)
{
    ASSERT_TRUE(bound);
    auto node = add("moved");
    c->handle(iptr<iface::i_event_t>(static_cast<iface::i_event_t*>(
        new GraphEditor::drag_nodes_event_t(panel, c->root_graph(), GraphEditor::item_set{iface::query<GraphEditor::i_item_t>(node)}))));
    EXPECT_TRUE(dynamic_cast<app_dragging_nodes_t*>(c->status().get()));
    EXPECT_TRUE(c->main_frame()->HasCapture());
    // a selection change while dragging is recorded when the drag ends
    c->handle(iptr<iface::i_event_t>(static_cast<iface::i_event_t*>(
        new GraphEditor::selection_change_event_t(GraphEditor::item_set{iface::query<GraphEditor::i_item_t>(node)}))));
    const std::size_t steps = c->command_manager().undo_stack().size();
    c->drop_library_items(nullptr);
    EXPECT_TRUE(dynamic_cast<app_idle_t*>(c->status().get()));
    EXPECT_FALSE(c->main_frame()->HasCapture());
    EXPECT_EQ(c->command_manager().undo_stack().size(), steps + 1);
    c->drop_library_items(nullptr); // idle: nothing
    EXPECT_EQ(c->command_manager().undo_stack().size(), steps + 1);
}


TEST_F(graph_menus_gui_test, TheAddFromFileEntriesReachTheImporters)
{
    ASSERT_TRUE(bound);
    temp_folder_t folder;
    const auto write = [&](const char* name, const char* text) {
        std::ofstream(folder.path / name) << text;
        return (folder.path / name).string();
    };
    const std::string glass = write("glass.spd", "format wavelength-value\nwavelength-scale 1e-9\n400 0.2\n700 0.9\n");
    const std::string gold = write("gold.nk", "format wavelength-n-k\nwavelength-scale 1e-9\n400 1.6 1.9\n700 0.2 4\n");
    const std::string no_samples = write("empty.spd", "format wavelength-value\n");
    const std::string chair = write("chair.obj", "o chair\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    const std::string gone = (folder.path / "gone.obj").string();
    const std::string notes = write("notes.txt", "not a model\n");
    const std::string unreadable = (folder.path / "missing.nk").string();
    // the modeller's version 8 file cut short
    std::ifstream whole(fs::path(QUORVEL_3DM_FIXTURES) / "render_meshes_v8.3dm", std::ios::binary);
    std::string head(3000, '\0');
    ASSERT_TRUE(whole.read(head.data(), std::streamsize(head.size())));
    const std::string cut = (folder.path / "cut.3dm").string();
    std::ofstream(cut, std::ios::binary) << head;
    const std::string gone_3dm = (folder.path / "gone.3dm").string(), gone_skp = (folder.path / "gone.skp").string();
    const std::string format = "File format not supported";

    struct case_t {
        const char* entry;
        std::string file;
        std::set<std::string> added;    // display names of the new nodes
        bool selects;                   // the selection becomes the one new node
        std::string message;            // the box shown, if any
        bool importer_message;          // the model importer showed its own failure
    };
    const case_t cases[] = {
        {"Spectrum from file...", glass, {"glass spectrum"}, false, "", false},
        {"Refraction-Absorption(nk) from file...", gold, {"gold refraction", "gold absorption"}, false, "", false},
        {"From file...", chair, {"Model (chair.obj)"}, true, "", false},
        {"Spectrum from file...", no_samples, {}, false, format, false},
        {"Refraction-Absorption(nk) from file...", unreadable, {}, false, format, false},
        {"Refraction-Absorption(nk) from file...", glass, {}, false, format, false}, // two columns, not three
        // the model importer shows its own failure and hands back the empty container it made
        {"From file...", gone, {"Model (gone.obj)"}, true, "", true},
        // these two importers throw: the path and the reader's reason, as File > Import says them; nothing added
        {"From file...", gone_3dm, {}, false,
         "Can't open file: " + gone_3dm + "\nCan't open OpenNURBS file\nNo such file or directory", false},
        {"From file...", cut, {}, false, "Can't open file: " + cut + "\nCan't read OpenNURBS file\na chunk runs past its table",
         false},
        {"From file...", gone_skp, {}, false, "Can't open file: " + gone_skp + "\nCan't read SketchUp file", false},
        {"From file...", notes, {}, false, "", false}, // no importer takes it: nothing happens
        {"From file...", "", {}, false, "", false},    // the dialog cancelled
    };
    auto ui = std::make_shared<answering_import_ui_t>();
    auto previous_ui = install_import_ui(ui);
    auto kept = add("kept");
    const GraphEditor::item_set kept_selected{iface::query<GraphEditor::i_item_t>(kept)};
    for (const case_t& e : cases) {
        SCOPED_TRACE(std::string(e.entry) + " " + e.file);
        c->set_selection(kept_selected);
        const auto before = c->root_graph()->nodes();
        const std::size_t steps = c->command_manager().undo_stack().size();
        std::vector<std::string> titles;
        auto previous_dialog = set_file_chooser([&](const std::string& title, const std::string& wildcard, bool save,
                                                    const file_dialog_options& options) {
            if (std::string(e.entry) == "From file...") {
                // the model library's formats that "All Model Files" leaves out are reached this way
                const std::string all = "|All files (*)|*";
                EXPECT_TRUE(wildcard.size() > all.size() && wildcard.compare(wildcard.size() - all.size(), all.size(), all) == 0)
                    << wildcard;
            }
            EXPECT_FALSE(save);
            EXPECT_TRUE(options.must_exist);
            EXPECT_EQ(options.parent, panel); // over the view whose menu it came from
            titles.push_back(title);
            return file_choice{e.file, 0};
        });
        message_recorder_t messages{message_ok};
        ui->shown.clear();

        wxMenu menu;
        c->fill_context_menu(panel, &menu, c->root_graph(), nullptr);
        const int id = menu.FindItem(e.entry);
        ASSERT_NE(id, wxNOT_FOUND);
        // as the canvas brackets its menu: what the entry records is one step
        GraphEditor::post_event<GraphEditor::begin_action_event_t>(c.controller);
        choose(id);
        GraphEditor::post_event<GraphEditor::end_action_event_t>(c.controller);
        set_file_chooser(previous_dialog);

        EXPECT_EQ(titles.size(), 1u);
        std::set<std::string> added;
        GraphEditor::item_set new_items;
        for (const auto& node : c->root_graph()->nodes())
            if (!before.count(node)) {
                added.insert(get_node_display_name(iface::query<iface::i_unknown_t>(node)));
                new_items.insert(iface::query<GraphEditor::i_item_t>(node));
            }
        EXPECT_EQ(added, e.added);
        EXPECT_EQ(c->command_manager().undo_stack().size(), steps + (e.added.empty() ? 0 : 1));
        EXPECT_EQ(c->selection(), e.selects ? new_items : kept_selected);
        ASSERT_EQ(messages.messages.size(), e.message.empty() ? 0u : 1u);
        if (!e.message.empty()) {
            EXPECT_EQ(messages.messages[0].text, e.message);
            EXPECT_EQ(messages.messages[0].caption, "Message");
        }
        EXPECT_EQ(ui->shown.size(), e.importer_message ? 1u : 0u);
        if (!e.added.empty()) {
            c->command_manager().undo();
            EXPECT_EQ(c->root_graph()->nodes(), before);
        }
    }
    install_import_ui(previous_ui);
}

// The help's examples of spectrum files, taken from its page as a user copies them, are read by the Add
// menu's entries into their nodes; the same samples without the page's format and scale lines are
// refused, as the page says.
TEST_F(graph_menus_gui_test, TheHelpPagesSpectrumFilesAreReadAsItSays)
{
    ASSERT_TRUE(bound);
    std::ifstream file("doc/En_US/import.html");
    ASSERT_TRUE(file) << "doc/En_US/import.html";
    const std::string page((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::size_t section = page.find("<a name=\"spectra\">");
    ASSERT_NE(section, std::string::npos) << "import.html has no section on spectrum files";
    std::vector<std::string> examples;
    for (std::size_t at = page.find("<pre>", section); at != std::string::npos && at < page.find("<h2>", section + 1);
         at = page.find("<pre>", at + 1))
        examples.push_back(page.substr(at + 5, page.find("</pre>", at) - at - 5));
    ASSERT_EQ(examples.size(), 2u) << "the page shows a .spd and a .nk example";

    struct case_t {
        const char* entry;
        const char* name;
        std::string text;
        std::set<std::string> added;
    };
    // the sample lines alone: no "format" or "wavelength-scale" line
    const auto samples_only = [](const std::string& text) {
        std::istringstream lines(text);
        std::string out, line;
        while (std::getline(lines, line))
            if (line.rfind("format", 0) != 0 && line.rfind("wavelength-scale", 0) != 0)
                out += line + "\n";
        return out;
    };
    const case_t cases[] = {
        {"Spectrum from file...", "glass.spd", examples[0], {"glass spectrum"}},
        {"Refraction-Absorption(nk) from file...", "gold.nk", examples[1], {"gold refraction", "gold absorption"}},
        {"Spectrum from file...", "pairs.spd", samples_only(examples[0]), {}},
        {"Refraction-Absorption(nk) from file...", "triples.nk", samples_only(examples[1]), {}},
    };
    temp_folder_t folder;
    for (const case_t& k : cases) {
        SCOPED_TRACE(std::string(k.name) + ":\n" + k.text);
        const std::string path = (folder.path / k.name).string();
        std::ofstream(path) << k.text;
        auto previous = set_file_chooser(
            [&](const std::string&, const std::string&, bool, const file_dialog_options&) { return file_choice{path, 0}; });
        const auto before = c->root_graph()->nodes();
        messages.messages.clear();
        wxMenu menu;
        c->fill_context_menu(panel, &menu, c->root_graph(), nullptr);
        const int id = menu.FindItem(k.entry);
        ASSERT_NE(id, wxNOT_FOUND);
        choose(id);
        set_file_chooser(previous);
        std::set<std::string> added;
        for (const auto& node : c->root_graph()->nodes())
            if (!before.count(node))
                added.insert(get_node_display_name(iface::query<iface::i_unknown_t>(node)));
        EXPECT_EQ(added, k.added);
        EXPECT_EQ(messages.messages.size(), k.added.empty() ? 1u : 0u) << "a refusal is shown, a read file is not";
    }
}

// A .vdb file as OpenVDB's file writer makes it (with grid offsets), with `compression` or, when it is
// negative, the writer's default.
std::string write_vdb_file(const fs::path& path, const openvdb::GridCPtrVec& grids, int compression = -1)
{
    openvdb::io::File file(path.string());
    if (compression >= 0)
        file.setCompression(static_cast<std::uint32_t>(compression));
    openvdb::MetaMap metadata;
    metadata.insertMeta("creator", openvdb::StringMetadata("a volume tool"));
    file.write(grids, metadata);
    file.close();
    return path.string();
}

std::string write_vdb_stream(const fs::path& path, const openvdb::GridCPtrVec& grids)
{
    std::ofstream out(path, std::ios::binary);
    openvdb::io::Stream(out).write(grids);
    return path.string();
}

// A smoke grid of active voxels over (0..19, 0..9, 0..29), values rising along x.
openvdb::FloatGrid::Ptr smoke_grid(bool half = false)
{
    auto grid = openvdb::FloatGrid::create(0.0f);
    grid->setName("density");
    auto accessor = grid->getAccessor();
    for (int x = 0; x < 20; ++x)
        for (int y = 0; y < 10; ++y)
            for (int z = 0; z < 30; ++z)
                accessor.setValueOn(openvdb::Coord(x, y, z), 0.1f * float(x));
    grid->setSaveFloatAsHalf(half);
    return grid;
}

// Add > Textures > Volume Texture from file... and from file(boxed)... on the files OpenVDB's own writers
// make: each adds its node as one step that undo takes back; a file that cannot be used adds nothing and
// says "File format not supported".
TEST_F(graph_menus_gui_test, TheVolumeEntriesOpenTheFilesOpenVdbWrites)
{
    ASSERT_TRUE(bound);
    openvdb::initialize();
    temp_folder_t folder;
    using namespace openvdb::io;
    auto wind = openvdb::Vec3SGrid::create();
    wind->setName("wind");
    wind->tree().fill(openvdb::CoordBBox(openvdb::Coord(-8), openvdb::Coord(7)), openvdb::Vec3s(1, 0, 0), true);
    auto flags = openvdb::Int32Grid::create(0);
    flags->tree().setValue(openvdb::Coord(1), 4);
    const auto path = [&](const char* name) { return folder.path / (std::string(name) + ".vdb"); };
    const std::string file_default = write_vdb_file(path("smoke"), {smoke_grid()});
    const std::string file_zip = write_vdb_file(path("smoke zip"), {smoke_grid()}, COMPRESS_ZIP | COMPRESS_ACTIVE_MASK);
    const std::string file_half = write_vdb_file(path("smoke half"), {smoke_grid(true)});
    const std::string file_plain = write_vdb_file(path("smoke plain"), {smoke_grid()}, COMPRESS_NONE);
    const std::string stream = write_vdb_stream(path("streamed"), {smoke_grid()});
    const std::string several = write_vdb_file(path("fire"), {smoke_grid(), wind, flags});
    const std::string vectors = write_vdb_file(path("breeze"), {wind, smoke_grid()});
    const std::string integers = write_vdb_file(path("counts"), {flags});
    const std::string none = write_vdb_file(path("nothing"), {});
    std::string bytes;
    {
        std::ifstream in(file_default, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::string cut = (folder.path / "cut.vdb").string();
    std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() - 40);
    // a count of the root's children far beyond the bytes, as a damaged download might carry
    std::string damaged_bytes = bytes;
    const std::size_t map = damaged_bytes.find("UniformScaleMap");
    ASSERT_NE(map, std::string::npos);
    for (int i = 0; i < 4; ++i)
        damaged_bytes[map + 15 + 120 + 12 + i] = '\x7f';
    const std::string damaged = (folder.path / "damaged.vdb").string();
    std::ofstream(damaged, std::ios::binary) << damaged_bytes;

    const char* plain = "Volume Texture from file...";
    const char* boxed = "Volume Texture from file(boxed)...";
    struct case_t {
        const char* entry;
        std::string file;
        std::string added; // the display name of the new node; none: the file is refused
        iface::guid_t grid_interface;
    };
    using quorvel::api::iids::i_vdb_grid_float_t;
    using quorvel::api::iids::i_vdb_grid_vec3f_t;
    const case_t cases[] = {
        {plain, file_default, "smoke", i_vdb_grid_float_t},
        {boxed, file_default, "Volume Box (smoke)", i_vdb_grid_float_t},
        {plain, file_zip, "smoke zip", i_vdb_grid_float_t},
        {boxed, file_zip, "Volume Box (smoke zip)", i_vdb_grid_float_t},
        {plain, file_half, "smoke half", i_vdb_grid_float_t},
        {boxed, file_plain, "Volume Box (smoke plain)", i_vdb_grid_float_t},
        {plain, stream, "streamed", i_vdb_grid_float_t},
        {boxed, several, "Volume Box (fire)", i_vdb_grid_float_t}, // the first grid
        {plain, vectors, "breeze", i_vdb_grid_vec3f_t},
        {plain, integers, "", {}},
        {boxed, none, "", {}},
        {plain, cut, "", {}},
        {boxed, damaged, "", {}},
    };
    for (const case_t& e : cases) {
        SCOPED_TRACE(std::string(e.entry) + " " + e.file);
        const auto before = c->root_graph()->nodes();
        const std::size_t steps = c->command_manager().undo_stack().size();
        auto previous_dialog = set_file_chooser([&](const std::string& title, const std::string& wildcard, bool save,
                                                    const file_dialog_options&) {
            EXPECT_EQ(title, "Add from file...");
            EXPECT_EQ(wildcard, "All volume files (*.vdb)|*.vdb");
            EXPECT_FALSE(save);
            return file_choice{e.file, 0};
        });
        message_recorder_t messages{message_ok};
        wxMenu menu;
        c->fill_context_menu(panel, &menu, c->root_graph(), nullptr);
        const int id = menu.FindItem(e.entry);
        ASSERT_NE(id, wxNOT_FOUND);
        GraphEditor::post_event<GraphEditor::begin_action_event_t>(c.controller);
        choose(id);
        GraphEditor::post_event<GraphEditor::end_action_event_t>(c.controller);
        set_file_chooser(previous_dialog);

        std::vector<iptr<GraphEditor::i_node_t>> added;
        for (const auto& node : c->root_graph()->nodes())
            if (!before.count(node))
                added.push_back(node);
        if (e.added.empty()) {
            EXPECT_TRUE(added.empty());
            EXPECT_EQ(c->command_manager().undo_stack().size(), steps);
            ASSERT_EQ(messages.messages.size(), 1u);
            EXPECT_EQ(messages.messages[0].text, "File format not supported");
            continue;
        }
        EXPECT_TRUE(messages.messages.empty()) << messages.messages.front().text;
        ASSERT_EQ(added.size(), 1u);
        EXPECT_EQ(get_node_display_name(iface::query<iface::i_unknown_t>(added[0])), e.added);
        EXPECT_EQ(c->selection(), GraphEditor::item_set{iface::query<GraphEditor::i_item_t>(added[0])});
        // the grid node, or the one inside the box's material, holds the file's first grid
        node_set grids;
        collect_nodes_by_interface(iface::query<iface::i_unknown_t>(added[0]), e.grid_interface, grids, true);
        EXPECT_EQ(grids.size(), 1u);
        EXPECT_EQ(c->command_manager().undo_stack().size(), steps + 1);
        c->command_manager().undo();
        EXPECT_EQ(c->root_graph()->nodes(), before);
    }
}

TEST_F(graph_menus_gui_test, AModelAddedWhileTheViewShowsAMaterialsContainerGoesWhereItRenders)
{
    ASSERT_TRUE(bound);
    temp_folder_t folder;
    const std::string chair = (folder.path / "chair.obj").string();
    std::ofstream(chair) << "o chair\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
    auto ui = std::make_shared<answering_import_ui_t>();
    auto previous_ui = install_import_ui(ui);
    auto previous_dialog = set_file_chooser([&](const std::string&, const std::string&, bool, const file_dialog_options&) {
        return file_choice{chair, 0};
    });
    // a project's scene, and a material in a container of its own as the library gives them
    const auto root = c->root_graph();
    auto scene = make_graph_node(iface::query<iface::i_unknown_t>(root), c->get_object_factory(), quorvel::api::clsids::Scene,
                                 "Scene", GraphEditor::vector2f{{0, 0}});
    attach_node_to_graph(scene);
    auto box = make_container_node(root, "brick", GraphEditor::vector2f{{20, 0}}, 1, 0);
    attach_node_to_graph(box);
    const auto container = iface::query<GraphEditor::i_graph_t>(box);
    auto material = make_graph_node(iface::query<iface::i_unknown_t>(container), c->get_object_factory(),
                                    quorvel::api::clsids::GenericMaterial, "brick material", GraphEditor::vector2f{{0, 0}});
    attach_node_to_graph(material);
    ASSERT_TRUE(connect_points(c.controller, material->bottom_connection_points().at(0), box->bottom_connection_points().at(0)));

    // a pick of the material takes the graph view into its container, and Add > Objects > From file... there
    auto* view = new GraphView(c->main_frame(), c.controller, c.controller, 0, false);
    c->handle(iptr<iface::i_event_t>(static_cast<iface::i_event_t*>(
        new GraphEditor::focus_event_t(GraphEditor::item_set{iface::query<GraphEditor::i_item_t>(material)}))));
    ASSERT_EQ(view->main_panel_data(), container);
    const auto inside = container->nodes(), outside = root->nodes();
    wxMenu menu;
    c->fill_context_menu(view, &menu, view->main_panel_data(), nullptr);
    const int id = menu.FindItem("From file...");
    ASSERT_NE(id, wxNOT_FOUND);
    GraphEditor::post_event<GraphEditor::begin_action_event_t>(c.controller);
    wxCommandEvent chosen(wxEVT_MENU, id);
    view->ProcessWindowEvent(chosen);
    GraphEditor::post_event<GraphEditor::end_action_event_t>(c.controller);
    set_file_chooser(previous_dialog);
    install_import_ui(previous_ui);

    EXPECT_EQ(container->nodes().size(), inside.size()) << "the model went into the material's container";
    iptr<GraphEditor::i_node_t> model;
    for (const auto& node : root->nodes())
        if (!outside.count(node))
            model = node;
    ASSERT_TRUE(model) << "no model beside the scene";
    EXPECT_EQ(get_node_display_name(iface::query<iface::i_unknown_t>(model)), "Model (chair.obj)");
    // fed into the scene, so that it renders, and shown where it went
    const auto instances = find_plug_by_name(scene, "instances");
    ASSERT_EQ(instances->outer_edges().size(), 1u);
    EXPECT_EQ(GraphEditor::owner_node_of((*instances->outer_edges().begin())->from_point()), model);
    EXPECT_EQ(view->main_panel_data(), root);
    EXPECT_EQ(c->selection(), GraphEditor::item_set{iface::query<GraphEditor::i_item_t>(model)});
    // one step takes it all back
    c->command_manager().undo();
    EXPECT_EQ(root->nodes(), outside);
    EXPECT_TRUE(instances->outer_edges().empty());
    view->Destroy();
    pump_events();
}

} // namespace
} // namespace dorevezuvi
