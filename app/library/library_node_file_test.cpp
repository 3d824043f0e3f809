// Library node streams on real wrapped nodes: the header bytes, refusals, short and empty streams,
// centring while written, and copies read back through the chained registry.
#include "app/library/library_node_file.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "app/GraphEditor/queries.h"
#include "app/commands/commands_testing.h"
#include "app/commands/core_wiring_testing.h"
#include "object_model/basic_serializer.h"

namespace dorevezuvi {
namespace {

using namespace testing;

struct library_file_test : ::testing::Test, graph_fixture_t {
    void SetUp() override { ASSERT_TRUE(core().root) << "core build not loaded: " << QUORVEL_CORE_LIBRARY; }

    template <class T>
    static iptr<GraphEditor::i_item_t> item(const iptr<T>& object)
    {
        return iface::query<GraphEditor::i_item_t>(object);
    }
    iptr<GraphEditor::i_node_t> placed(const iface::guid_t& core_class, const std::string& name, vector2f at)
    {
        auto made = node(core_class, name);
        iface::query<GraphEditor::i_shape_t>(made)->set_position(at);
        return made;
    }
    std::string write(const GraphEditor::item_set& items, bool recentre)
    {
        auto stream = std::make_shared<std::stringstream>();
        write_library_nodes(host, stream, items, recentre);
        return stream->str();
    }
    GraphEditor::item_set read(const std::string& bytes)
    {
        GraphEditor::item_set items;
        read_library_nodes(registry, std::make_shared<std::istringstream>(bytes), items);
        return items;
    }
    static std::string header_bytes(std::uint32_t magic, std::uint32_t size, std::uint32_t width, std::uint32_t height,
                                    std::uint32_t major = 1, std::uint32_t minor = 2, std::uint32_t patch = 4)
    {
        const std::uint32_t words[9] = {magic, major, minor, patch, size, 0, width, height, 0};
        return std::string(reinterpret_cast<const char*>(words), sizeof words);
    }
    static std::string name_of(const iptr<GraphEditor::i_item_t>& item) { return get_node_display_name(item); }
    // The editor node that feeds `node`'s plug first in the core.
    static iptr<GraphEditor::i_item_t> fed_by(const iptr<GraphEditor::i_item_t>& node, const char* plug_name)
    {
        const auto& sources = iface::query<api::i_node1_t>(node)->find_plug(plug_name)->connections();
        return sources.empty() ? nullptr : iface::query<GraphEditor::i_item_t>(*sources.begin());
    }
};

TEST_F(library_file_test, HeaderBytesAndLayout)
{
    auto a = node(api::clsids::Float3, "a");
    const std::string bytes = write({item(a)}, false);
    const unsigned char expected[32] = {0xFF, 0xAE, 0xF0, 0xA0, 1, 0, 0, 0, 2, 0, 0, 0, 4, 0, 0, 0,
                                        0x24, 0,    0,    0,    0, 0, 0, 0, 0x80, 0, 0, 0, 0x80, 0, 0, 0};
    ASSERT_GT(bytes.size(), 49188u);
    EXPECT_EQ(bytes.substr(0, 32), std::string(reinterpret_cast<const char*>(expected), 32));
    std::uint32_t records = 0;
    std::memcpy(&records, bytes.data() + 32, 4);
    EXPECT_EQ(records, 1u); // one core node
    // the object stream starts after the thumbnail with the node's interface ids
    std::uint32_t ids = 0;
    std::memcpy(&ids, bytes.data() + 49188, 4);
    EXPECT_EQ(ids, iface::query<api::i_node1_t>(a)->supported_interfaces().size());
}

TEST_F(library_file_test, CopiesAreNewObjectsWithTheirValuesAndLinks)
{
    auto a = node(api::clsids::SRTTransform, "a"), b = node(api::clsids::SRTTransform, "b");
    connect(out(a), plug(b, "parent"));
    const auto edges = root->edges();
    const auto copies = read(write({item(a), item(b)}, false));
    ASSERT_EQ(copies.size(), 2u);
    iptr<GraphEditor::i_node_t> copy_a, copy_b;
    for (const auto& copy : copies) {
        EXPECT_NE(copy, item(a));
        EXPECT_NE(copy, item(b));
        EXPECT_FALSE(copy->owner()); // detached while written
        (name_of(copy) == "a" ? copy_a : copy_b) = GraphEditor::to_node(copy);
    }
    ASSERT_TRUE(copy_a && copy_b);
    EXPECT_TRUE(feeds(copy_a, copy_b, "parent"));
    EXPECT_FALSE(feeds(a, copy_b, "parent"));
    // plug points are complete, and the originals are back in their graph with their edge
    EXPECT_EQ(copy_b->top_connection_points().size(), b->top_connection_points().size());
    EXPECT_EQ(GraphEditor::owner_graph_of(a), root);
    EXPECT_EQ(root->edges(), edges);
    EXPECT_TRUE(feeds(a, b, "parent"));
    EXPECT_EQ(host.root.depth, 0);
    EXPECT_TRUE(manager.undo_stack().empty()); // the temporary edit is not an undo step
}

TEST_F(library_file_test, RecentredWhileWritten)
{
    auto a = placed(api::clsids::Float3, "a", {{0, 0}}), b = placed(api::clsids::Float3, "b", {{10, 0}});
    auto c = placed(api::clsids::Float3, "c", {{20, 30}});
    const auto copies = read(write({item(a), item(b), item(c)}, true));
    std::map<std::string, vector2f> at;
    for (const auto& copy : copies)
        at[name_of(copy)] = GraphEditor::shape_position(copy);
    EXPECT_EQ(at["a"], (vector2f{{-10, -10}}));
    EXPECT_EQ(at["b"], (vector2f{{0, -10}}));
    EXPECT_EQ(at["c"], (vector2f{{10, 20}}));
    EXPECT_EQ(GraphEditor::shape_position(c), (vector2f{{20, 30}})); // the project is as before
}

TEST_F(library_file_test, HeadersReadersAccept)
{
    EXPECT_TRUE(read("").empty()); // the default header is valid and holds nothing
    auto a = node(api::clsids::Float3, "a");
    const std::string written = write({item(a)}, false);
    const std::string body = written.substr(49188);
    // no thumbnail: the object stream follows the header; an old version number is accepted
    std::string bare = header_bytes(0xA0F0AEFF, 36, 0, 0, 1, 0, 0);
    bare.replace(32, 4, written.substr(32, 4));
    EXPECT_EQ(read(bare + body).size(), 1u);
}

TEST_F(library_file_test, RefusedHeadersAndShortStreams)
{
    auto a = node(api::clsids::Float3, "a");
    const std::string written = write({item(a)}, false);
    for (const std::string& header : {header_bytes(0xA0F0AEFE, 36, 128, 128), header_bytes(0xA0F0AEFF, 35, 128, 128)})
        EXPECT_THROW(read(header + written.substr(36)), unrecognized_format);
    // a thumbnail larger than the stream, or sizes whose product would overflow, end in an error
    EXPECT_THROW(read(header_bytes(0xA0F0AEFF, 36, 0xFFFFFFFF, 0xFFFFFFFF)), std::runtime_error);
    EXPECT_THROW(read(written.substr(0, written.size() - 3)), std::runtime_error);
}

TEST_F(library_file_test, FileHeaderAndInterfaceSets)
{
    auto a = node(api::clsids::Float3, "a"), b = node(api::clsids::SRTTransform, "b");
    const std::string path = ::testing::TempDir() + "library_file_test.qvn";
    {
        std::ofstream file(path, std::ios::binary);
        file << write({item(a), item(b)}, false);
    }
    library_node_header header;
    read_library_header(path, header);
    EXPECT_EQ(header.version(), library_stream_version);
    EXPECT_EQ(header.interface_set_count, 2u);
    interface_set_list sets;
    read_library_interface_sets(registry, path, sets);
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_TRUE(sets[0] == core_of(a)->supported_interfaces() || sets[1] == core_of(a)->supported_interfaces());
    GraphEditor::item_set loaded;
    load_library_file(registry, path, loaded);
    EXPECT_EQ(loaded.size(), 2u);
    std::remove(path.c_str());
    EXPECT_THROW(read_library_header(path, header), std::runtime_error);
}

TEST_F(library_file_test, WhatTheCoreAloneConnectsTakesNoNodeOfTheProjectAlong)
{
    // a scattering feeds the saved material, and the material an object, in the core alone; beside them
    // a node that nothing connects
    auto material = node(api::clsids::GenericMaterial, "paint"), scattering = node(api::clsids::ObjScattering, "coat");
    auto object = node(api::clsids::SurfaceInstance, "user-of-paint");
    node(api::clsids::Float3, "unrelated-node");
    feed_in_core(scattering, material, "scattering");
    feed_in_core(material, object, "material");
    const std::string bytes = write({item(material)}, false);
    for (const char* outside : {"unrelated-node", "user-of-paint"})
        EXPECT_EQ(bytes.find(outside), std::string::npos) << outside;

    // the copy keeps what fed it: a copy of the scattering, in no graph
    const auto copies = read(bytes);
    ASSERT_EQ(copies.size(), 1u);
    const auto coat = fed_by(*copies.begin(), "scattering");
    ASSERT_TRUE(coat);
    EXPECT_NE(coat, item(scattering));
    EXPECT_EQ(name_of(coat), "coat");
    EXPECT_FALSE(coat->owner());
    // the project is as before: the scattering in its graph, every connection back
    EXPECT_EQ(GraphEditor::owner_graph_of(scattering), root);
    EXPECT_EQ(root->nodes().count(GraphEditor::to_node(scattering)), 1u);
    EXPECT_TRUE(feeds(scattering, material, "scattering"));
    EXPECT_TRUE(feeds(material, object, "material"));
    EXPECT_EQ(host.root.depth, 0);
    EXPECT_TRUE(manager.undo_stack().empty());
}

TEST_F(library_file_test, AStreamHoldingItsSourcesGraphReadsWithoutOwnersThatAreGone)
{
    // as earlier writers wrote one: the saved material out of its graph, but the scattering that feeds
    // it in the core written with its graph, the scattering's edge to another material and a node that
    // nothing connects
    auto material = node(api::clsids::GenericMaterial, "paint"), scattering = node(api::clsids::ObjScattering, "coat");
    auto other = node(api::clsids::GenericMaterial, "other");
    node(api::clsids::Float3, "unrelated-node");
    connect(out(scattering), plug(other, "scattering"));
    root->remove_node(material);
    item(material)->set_owner(nullptr);
    feed_in_core(scattering, material, "scattering");
    auto stream = std::make_shared<std::stringstream>();
    const library_node_header header;
    stream->write(reinterpret_cast<const char*>(&header), sizeof header);
    const auto writer = iface::make_writer(stream, library_stream_version);
    iface::write_value(writer, std::uint32_t{1});
    writer->write_object(iface::query<iface::i_serializable_t>(material));
    ASSERT_NE(stream->str().find("unrelated-node"), std::string::npos); // the whole graph is in it

    const auto copies = read(stream->str());
    ASSERT_EQ(copies.size(), 1u);
    const auto coat = fed_by(*copies.begin(), "scattering");
    ASSERT_TRUE(coat);
    EXPECT_FALSE(coat->owner());
    // its edge led to a node that is gone with the graph
    EXPECT_TRUE(out(GraphEditor::to_node(coat))->outer_edges().empty());
    // written again, the copies hold nothing more
    const std::string again = write(copies, false);
    EXPECT_EQ(again.find("unrelated-node"), std::string::npos);
    EXPECT_EQ(read(again).size(), 1u);
}

} // namespace
} // namespace dorevezuvi

namespace dorevezuvi {
namespace {

TEST_F(library_file_test, SavedFilesAreNamedAfterWhatTheyHold)
{
    const auto folder = std::filesystem::path(::testing::TempDir()) / "library_file_test_folder";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    for (const char* taken : {"Brick.qvn", "Brick-1.qvn"})
        std::ofstream(folder / taken) << "x";
    auto brick = node(api::clsids::Float3, "Brick"), unnamed = node(api::clsids::Float3, "");
    auto slashed = node(api::clsids::Float3, "a/b");
    struct case_t {
        GraphEditor::item_set items;
        const char* name;
    };
    const case_t cases[] = {{{item(brick)}, "Brick-2.qvn"},
                            {{item(unnamed)}, "no-name.qvn"},
                            {{item(slashed)}, "a_b.qvn"},
                            {{item(brick), item(unnamed)}, "glob.qvn"},
                            {{item(brick), item(unnamed)}, "glob-1.qvn"}};
    for (const auto& c : cases) {
        std::string written;
        save_to_library_file(host, folder.string(), c.items, written, false);
        EXPECT_EQ(written, (folder / c.name).string());
        GraphEditor::item_set loaded;
        load_library_file(registry, written, loaded);
        EXPECT_EQ(loaded.size(), c.items.size());
    }
    // a file path is overwritten; no temporary file is left behind
    std::string written;
    save_to_library_file(host, (folder / "Brick.qvn").string(), {item(brick)}, written, false);
    EXPECT_GT(std::filesystem::file_size(folder / "Brick.qvn"), 49188u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 7);
    EXPECT_THROW(save_to_library_file(host, (folder / "missing" / "x.qvn").string(), {item(brick)}, written, false),
                 std::runtime_error);
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace dorevezuvi
