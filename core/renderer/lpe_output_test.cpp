// Light-path-expression outputs, current and deprecated: what they describe before and after updates, the
// defaults a plug gets back, their interfaces and class data, and the outputs and slots the render set-up
// makes of them.
#include "core/renderer/lpe_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "core/framework/testing/core_log_capture.h"
#include "core/imaging/imaging_testing.h"
#include "core/imaging/renderer_output_image.h"
#include "core/renderer/integrator_renderer.h"
#include "core/renderer/label_list.h"
#include "core/renderer/renderer_testing.h"

namespace quorvel {
namespace {

using namespace renderer_testing;
using iface::iptr;
using iface::query;

// Checks light-path output nodes in two stages: first the nodes alone, then what an
// IntegratorRenderer publishes for them. The node tests create classes by id, call update() and
// read the description interfaces, since these report the state of the last update. The renderer
// tests attach nodes to the "outputs" plug, update, and compare images, slots, rule sets, filters
// and log lines; they work out expected slots from the plug's connection order, which need not be
// the order of attaching. Tests that need pixels build a scene between begin_edit and end_edit,
// then resume the renderer, wait for progress and pause before reading.
struct lpe_class_case {
    const char* label;
    iface::guid_t clsid;
    iface::guid_t channel;
    bool deprecated;
    std::vector<const char*> plugs;
};

// The plug names stand in the order in which node->plugs() yields them and are compared as a whole
// list, so a plug added, renamed or moved in the class data needs the same change here.
const lpe_class_case lpe_classes[] = {
    {"gray", api::clsids::LPE_Gray32F_Output, iids::i_lpe_gray_output_desc_t, false, {"id", "expressions", "filter"}},
    {"rgb", api::clsids::LPE_RGB32F_Output, iids::i_lpe_rgb_output_desc_t, false, {"id", "expressions", "filter"}},
    {"rgba",
     api::clsids::LPE_RGBA32F_Output,
     iids::i_lpe_rgba_output_desc_t,
     false,
     {"id", "rgb expressions", "rgb filter", "alpha expressions", "alpha filter"}},
    {"gray1", clsids::LPE_Gray32F_Output_Deprecated, iids::i_lpe_gray_output_desc_t, true, {"id", "expressions"}},
    {"rgb1", clsids::LPE_RGB32F_Output_Deprecated, iids::i_lpe_rgb_output_desc_t, true, {"id", "expressions"}},
    {"rgba1",
     clsids::LPE_RGBA32F_Output_Deprecated,
     iids::i_lpe_rgba_output_desc_t,
     true,
     {"id", "rgb expressions", "alpha expressions"}},
};

// Each class must answer exactly one of these three, its own `channel`.
const iface::guid_t channels[] = {iids::i_lpe_gray_output_desc_t, iids::i_lpe_rgb_output_desc_t,
                                  iids::i_lpe_rgba_output_desc_t};

// For String plugs only: the query result is dereferenced without a check, so the connected node
// has to answer i_string_t. The "(none)" result tells an unconnected plug from one connected to an
// empty text.
std::string text_of(const iptr<api::i_node1_t>& node, const std::string& plug)
{
    const auto& connections = node->find_plug(plug)->connections();
    if (connections.empty())
        return "(none)";
    return query<i_string_t>(*connections.begin())->value();
}

// Returns a counted pointer, so the source stays alive while a test disconnects it from the plug.
iptr<api::i_node1_t> source_of(const iptr<api::i_node1_t>& node, const std::string& plug)
{
    const auto& connections = node->find_plug(plug)->connections();
    return connections.empty() ? nullptr : *connections.begin();
}

// Sets the id and the one colour or gray list. The alpha list of an RGBA node stays unconnected,
// so its update supplies the default "!C<Ts>*B"; that is where the second rule set of such nodes
// comes from in the tests below.
iptr<api::i_node1_t> named_output(const public_entry_t& entry, const iface::guid_t& clsid, const std::string& name,
                                  const std::string& expressions = "CD*L")
{
    auto node = entry.make(clsid);
    attach(node, "id", entry.make_value<api::i_string_t>(api::clsids::String, name));
    const bool rgba = clsid == api::clsids::LPE_RGBA32F_Output || clsid == clsids::LPE_RGBA32F_Output_Deprecated;
    attach(node, rgba ? "rgb expressions" : "expressions",
           entry.make_value<api::i_string_t>(api::clsids::String, expressions));
    return node;
}

// Holds the class info, the node's own list, its query_interface answers and its plugs against
// each other for each class, so that a change made in only one of them shows up.
TEST(LpeOutputNode, ClassDataAndInterfacesOfEachClass)
{
    public_entry_t entry;
    for (const lpe_class_case& c : lpe_classes) {
        const auto node = entry.make(c.clsid);
        ASSERT_TRUE(node) << c.label;
        const iface::any_map& info = node_classes().at(c.clsid).class_info();
        const auto& listed = iface::any_map_get<const iface::guid_set&>(info, "supported_interfaces");
        // The node has to report the very set that the class table lists, not just one that
        // contains it.
        EXPECT_EQ(node->supported_interfaces(), listed) << c.label;
        for (const iface::guid_t& channel : channels) {
            // Listed and answered must agree: 1 and true for the class's own channel, 0 and false
            // for the other two.
            EXPECT_EQ(listed.count(channel), channel == c.channel ? 1u : 0u) << c.label;
            iptr<iface::i_unknown_t> answer;
            EXPECT_EQ(node->query_interface(channel, answer.slot()), channel == c.channel) << c.label;
        }
        for (const iface::guid_t& id : {iids::i_output_desc_t, iids::i_lpe_output_desc_t}) {
            EXPECT_EQ(listed.count(id), 1u) << c.label;
            iptr<iface::i_unknown_t> answer;
            EXPECT_TRUE(node->query_interface(id, answer.slot())) << c.label;
        }
        EXPECT_EQ(query<i_lpe_output_desc_t>(node)->reserved(), 0) << c.label;
        // the markers are listed for the menus and answered by nobody
        EXPECT_EQ(listed.count(api::iids::i_lpe_output_t), 1u) << c.label;
        // lpe_interfaces does not name i_deprecated_t, so for the deprecated classes it has to be
        // added while the class info is built.
        EXPECT_EQ(listed.count(api::iids::i_deprecated_t), c.deprecated ? 1u : 0u) << c.label;
        for (const iface::guid_t& marker : {api::iids::i_lpe_output_t, api::iids::i_deprecated_t}) {
            iptr<iface::i_unknown_t> answer;
            EXPECT_FALSE(node->query_interface(marker, answer.slot())) << c.label;
            EXPECT_FALSE(answer) << c.label;
        }
        // The missing "ui-name" is part of what sets a deprecated class apart from a current one.
        EXPECT_EQ(info.count("ui-name"), c.deprecated ? 0u : 1u) << c.label;

        std::vector<std::string> plugs;
        for (const auto& entry_of : node->plugs())
            plugs.push_back(entry_of.second->name());
        EXPECT_EQ(plugs, std::vector<std::string>(c.plugs.begin(), c.plugs.end())) << c.label;
        for (const auto& entry_of : node->plugs())
            EXPECT_FALSE(entry_of.second->is_multiple()) << c.label;

        const iface::any_map& metadata = *node->metadata();
        if (c.deprecated) {
            EXPECT_EQ(metadata.size(), 1u) << c.label;
            EXPECT_TRUE(iface::any_map_get<const iface::any_map&>(metadata, "plug_info").empty()) << c.label;
        } else {
            // The text built by lpe_desc ends in a blank; this pins it down to that last
            // character.
            EXPECT_EQ(iface::any_map_get<std::string>(metadata, "desc").back(), ' ') << c.label;
            // The two entries are lpe_refs_documentation and lpe_refs_regex, which the deprecated
            // descriptions leave out.
            EXPECT_EQ(iface::any_map_get<std::vector<std::string>>(metadata, "refs").size(), 2u) << c.label;
            EXPECT_EQ(iface::any_map_get<std::string>(node->plug_info("id"), "ui-name"), "Id") << c.label;
        }
    }
}

// Creating a node reads nothing: names, lists, flags and filters are filled by update(), and the
// deprecated classes make their own filter only there as well. A reader that asks too early gets
// empty sets and null filters, not the defaults.
TEST(LpeOutputNode, DescribesNothingBeforeItsFirstUpdate)
{
    public_entry_t entry;
    for (const lpe_class_case& c : lpe_classes) {
        const auto node = entry.make(c.clsid);
        EXPECT_EQ(query<i_output_desc_t>(node)->name(), "") << c.label;
        // The chain relies on a class answering only one channel interface; a node that is neither
        // gray nor RGB is taken to be RGBA, and its query result is used unchecked.
        if (const auto gray = query<i_lpe_gray_output_desc_t>(node)) {
            EXPECT_TRUE(gray->expressions().empty() && !gray->negated() && !gray->filter()) << c.label;
        } else if (const auto rgb = query<i_lpe_rgb_output_desc_t>(node)) {
            EXPECT_TRUE(rgb->expressions().empty() && !rgb->negated() && !rgb->filter()) << c.label;
        } else {
            const auto rgba = query<i_lpe_rgba_output_desc_t>(node);
            EXPECT_TRUE(rgba->rgb_expressions().empty() && rgba->alpha_expressions().empty()) << c.label;
            EXPECT_TRUE(!rgba->rgb_negated() && !rgba->alpha_negated()) << c.label;
            EXPECT_TRUE(!rgba->rgb_filter() && !rgba->alpha_filter()) << c.label;
        }
    }
}

// Uses the RGBA classes because they hold an id and two lists, one of them with a negated default,
// so a single node covers both values of the flag.
TEST(LpeOutputNode, FirstUpdateConnectsDefaultsAndReadsThem)
{
    public_entry_t entry;
    for (const bool deprecated : {false, true}) {
        const auto node = entry.make(deprecated ? clsids::LPE_RGBA32F_Output_Deprecated : api::clsids::LPE_RGBA32F_Output);
        // No source was attached, so this update has to connect the default sources first and read
        // them afterwards; otherwise the description would still be empty.
        node->update(nullptr, false);
        EXPECT_EQ(text_of(node, "id"), "output");
        EXPECT_EQ(text_of(node, "rgb expressions"), "CD*L");
        EXPECT_EQ(text_of(node, "alpha expressions"), "!C<Ts>*B");
        const auto rgba = query<i_lpe_rgba_output_desc_t>(node);
        EXPECT_EQ(query<i_output_desc_t>(node)->name(), "output");
        EXPECT_EQ(rgba->rgb_expressions(), expression_set_t{"CD*L"});
        EXPECT_FALSE(rgba->rgb_negated());
        // The connected text keeps its "!", while the description gives the bare expression here
        // and the mark as the flag below.
        EXPECT_EQ(rgba->alpha_expressions(), expression_set_t{"C<Ts>*B"});
        EXPECT_TRUE(rgba->alpha_negated());
        ASSERT_TRUE(rgba->rgb_filter());
        ASSERT_TRUE(rgba->alpha_filter());
        if (deprecated) {
            // The deprecated class returns its single own_filter_ for both parts.
            EXPECT_EQ(rgba->rgb_filter(), rgba->alpha_filter());
        } else {
            // In the current class each filter plug gets a separate default node from
            // new_mitchell_filter, and the description has to point at exactly the node connected
            // to its plug.
            EXPECT_NE(rgba->rgb_filter(), rgba->alpha_filter());
            EXPECT_EQ(rgba->rgb_filter(), query<i_filter_t>(source_of(node, "rgb filter")).get());
            EXPECT_EQ(rgba->alpha_filter(), query<i_filter_t>(source_of(node, "alpha filter")).get());
        }
    }
}

// Covers two ways a source can change: its value is edited while the connection stays, and the
// connection itself is removed.
TEST(LpeOutputNode, EditedTextIsReadAgainAndLostSourcesComeBackAsDefaults)
{
    public_entry_t entry;
    const auto node = entry.make(api::clsids::LPE_Gray32F_Output);
    node->update(nullptr, false);
    // Queried once and used to the end, since the accessors return whatever the latest update
    // stored in the node.
    const auto gray = query<i_lpe_gray_output_desc_t>(node);

    // Edits the default String node in place, so no connection changes and the new text is picked
    // up only because on_update reads the value again. The "!" stands before the second
    // expression, yet it marks the whole list: the result is both expressions without the mark and
    // negated = true.
    query<api::i_string_t>(source_of(node, "expressions"))->set_value("CD*L, !C<Ts>*B");
    node->update(nullptr, false);
    EXPECT_EQ(gray->expressions(), (expression_set_t{"C<Ts>*B", "CD*L"}));
    EXPECT_TRUE(gray->negated());

    // Removes all three sources. filter_ is an uncounted pointer, so the next update has to
    // replace it with the filter that is newly connected.
    node->disconnect(node->find_plug("filter"), source_of(node, "filter"));
    node->disconnect(node->find_plug("id"), source_of(node, "id"));
    node->disconnect(node->find_plug("expressions"), source_of(node, "expressions"));
    node->update(nullptr, false);
    ASSERT_TRUE(source_of(node, "filter"));
    EXPECT_EQ(gray->filter(), query<i_filter_t>(source_of(node, "filter")).get());
    EXPECT_EQ(text_of(node, "id"), "output");
    EXPECT_EQ(text_of(node, "expressions"), "CD*L");
    // A new default node is read, not the edited one: the set is back to a single expression and
    // the flag from the earlier "!" is cleared.
    EXPECT_EQ(gray->expressions(), expression_set_t{"CD*L"});
    EXPECT_FALSE(gray->negated());
}

TEST(LpeOutputNode, DeprecatedNodeMakesAFreshFilterAtEveryUpdate)
{
    public_entry_t entry;
    const auto node = entry.make(clsids::LPE_RGB32F_Output_Deprecated);
    node->update(nullptr, false);
    const auto rgb = query<i_lpe_rgb_output_desc_t>(node);
    // Keeps a reference to the first filter. Without it the filter could be destroyed and its
    // address reused, and the pointer comparison after the second update would prove nothing.
    const iptr<i_filter_t> first(rgb->filter());
    ASSERT_TRUE(first);
    // Nothing was edited since the first update; this one passes true where the others pass false,
    // and a new filter is expected all the same.
    node->update(nullptr, true);
    EXPECT_NE(rgb->filter(), first.get());
    ASSERT_TRUE(rgb->filter());
    // the node let the first one go: ours is the last reference
    EXPECT_EQ(first->add_ref(), 2);
    // Takes back the reference added just to read the count: one held by `first` plus one gives
    // the 2 above.
    first->release();
}

// Shows that a source missing from stored data is filled in after loading, while the sources that
// were stored keep their texts.
TEST(LpeOutputNode, StoredDeprecatedNodeWithoutAlphaSourceGetsItsDefaultBack)
{
    public_entry_t entry;
    const auto node = named_output(entry, clsids::LPE_RGBA32F_Output_Deprecated, "stored", "CS*L");
    // The update connects the alpha default that the next line takes away again, so the node is
    // written with its id and RGB list connected and its alpha plug empty.
    node->update(nullptr, false);
    node->disconnect(node->find_plug("alpha expressions"), source_of(node, "alpha expressions"));
    const auto read = imaging_testing::round_trip(node);
    ASSERT_TRUE(read);
    EXPECT_EQ(query<iface::i_serializable_t>(read)->clsid(), clsids::LPE_RGBA32F_Output_Deprecated);
    EXPECT_EQ(query<i_output_desc_t>(read)->name(), ""); // nothing of the description is stored
    // Only this update rebuilds the description: "stored" and "CS*L" come from the sources that
    // were read back, the alpha list from a new default.
    read->update(nullptr, false);
    EXPECT_EQ(text_of(read, "alpha expressions"), "!C<Ts>*B");
    const auto rgba = query<i_lpe_rgba_output_desc_t>(read);
    EXPECT_EQ(query<i_output_desc_t>(read)->name(), "stored");
    EXPECT_EQ(rgba->rgb_expressions(), expression_set_t{"CS*L"});
    EXPECT_EQ(rgba->alpha_expressions(), expression_set_t{"C<Ts>*B"});
}

// --- what the render set-up makes of them ---

integrator_renderer_imp_t& imp_of(const iptr<api::i_node1_t>& renderer)
{
    // The static_cast checks nothing at run time, so pass only IntegratorRenderer nodes. The
    // reference does not keep the renderer alive.
    return *static_cast<integrator_renderer_imp_t*>(query<api::i_renderer_t>(renderer).get());
}

// Gives null for a name that was not published. The pointer is not counted and the query's own
// reference ends with the return, so the image must be kept by the list or the renderer while it
// is used.
renderer_output_image_t* image_of(const api::i_output_list_t::output_list_t& outputs, const std::string& name)
{
    const auto found = outputs.find(name);
    if (found == outputs.end())
        return nullptr;
    return static_cast<renderer_output_image_t*>(query<api::i_output_image_t>(found->second).get());
}

// The descriptions in the order the renderer takes them: its "outputs" plug's connection order.
std::vector<iptr<api::i_node1_t>> in_connection_order(const iptr<api::i_node1_t>& renderer)
{
    const auto& connections = renderer->find_plug("outputs")->connections();
    return std::vector<iptr<api::i_node1_t>>(connections.begin(), connections.end());
}

// Attaches one node of each kind and compares the renderer's slots, rule sets and filters as
// parallel lists: entry n of each belongs to slot n.
TEST(RenderSetUpOutputs, EachKindPublishesItsOutputsOverConsecutiveSlots)
{
    public_entry_t entry;
    const auto renderer = entry.make(api::clsids::IntegratorRenderer);
    const auto a = named_output(entry, api::clsids::LPE_Gray32F_Output, "a", "CD*L");
    const auto b = named_output(entry, api::clsids::LPE_RGBA32F_Output, "b", "CS*L");
    const auto c = named_output(entry, api::clsids::LPE_RGB32F_Output, "c", "!CS*L");
    for (const auto& node : {a, b, c})
        attach(renderer, "outputs", node);
    renderer->update(nullptr, false);

    const integrator_renderer_imp_t& imp = imp_of(renderer);
    const auto outputs = query<api::i_output_list_t>(renderer)->get_outputs();
    struct expected_output {
        std::string name;
        // An offset counts from the first slot of the output's own node, so the table holds
        // whatever order the nodes are connected in.
        std::int32_t layout, slot_offset;
        bool invert;
        std::int32_t alpha_offset; // -1: none
        bool alpha_invert;
    };
    struct expected_node {
        iptr<api::i_node1_t> node;
        std::vector<expression_set_t> rules;
        std::vector<expected_output> outputs;
    };
    // An RGBA node takes two slots and publishes three images: "b(rgba)" reads colour from offset
    // 0 and inverted alpha from offset 1, "b(rgb)" reads offset 0, and "b(alpha)" shows offset 1
    // inverted in an RGB layout. The rule sets hold no "!", because the mark has already become
    // the invert flag.
    const expected_node expected[] = {
        {a, {{"CD*L"}}, {{"a(gray)", api::layout_gray, 0, false, -1, false}}},
        {b,
         {{"CS*L"}, {"C<Ts>*B"}},
         {{"b(rgba)", api::layout_rgba, 0, false, 1, true},
          {"b(rgb)", api::layout_rgb, 0, false, -1, false},
          {"b(alpha)", api::layout_rgb, 1, true, -1, false}}},
        {c, {{"CS*L"}}, {{"c(rgb)", api::layout_rgb, 0, true, -1, false}}},
    };
    std::vector<expression_set_t> rules;
    std::vector<i_filter_t*> filters;
    for (const auto& node : in_connection_order(renderer)) {
        const auto& e = *std::find_if(std::begin(expected), std::end(expected),
                                      [&](const expected_node& x) { return x.node == node; });
        // The rule sets gathered so far equal the slots already taken. In the order a, b, c, node
        // b starts at 1, so "b(rgba)" has slot 1 and alpha slot 2, and c starts at 3.
        const auto first_slot = static_cast<std::int32_t>(rules.size());
        for (const expected_output& o : e.outputs) {
            renderer_output_image_t* image = image_of(outputs, o.name);
            ASSERT_TRUE(image) << o.name;
            EXPECT_EQ(image->get_pixel_layout(), o.layout) << o.name;
            EXPECT_EQ(image->slot(), first_slot + o.slot_offset) << o.name;
            EXPECT_EQ(image->invert(), o.invert) << o.name;
            EXPECT_EQ(image->alpha_slot(), o.alpha_offset < 0 ? -1 : first_slot + o.alpha_offset) << o.name;
            EXPECT_EQ(image->alpha_invert(), o.alpha_invert) << o.name;
        }
        rules.insert(rules.end(), e.rules.begin(), e.rules.end());
        // One filter for each slot, colour before alpha, to match the order in which the rule sets
        // were added.
        if (const auto rgba = query<i_lpe_rgba_output_desc_t>(node)) {
            filters.push_back(rgba->rgb_filter());
            filters.push_back(rgba->alpha_filter());
        } else if (const auto gray = query<i_lpe_gray_output_desc_t>(node)) {
            filters.push_back(gray->filter());
        } else {
            filters.push_back(query<i_lpe_rgb_output_desc_t>(node)->filter());
        }
    }
    // The beauty's colour and alpha rules come after those of all the attached nodes.
    rules.push_back({"C<.>*L"});
    rules.push_back({"C<Ts>*B"});
    EXPECT_EQ(imp.rule_sets(), rules);
    // The nodes take 1 + 2 + 1 = 4 slots, numbered 0 to 3, in any order, so the beauty colour is
    // at 4 and its alpha at 5.
    EXPECT_EQ(imp.beauty_color_slot(), 4);
    EXPECT_EQ(imp.beauty_alpha_slot(), 5);
    EXPECT_EQ(image_of(outputs, "beauty(rgba)")->slot(), 4);
    // Five images of the attached nodes (1 + 3 + 1) and three of the beauty.
    EXPECT_EQ(outputs.size(), 8u);
    // every film output is reconstructed by its own list's filter, the beauty ones by the renderer's
    const iptr<i_filter_t> renderer_filter = query<i_filter_t>(source_of(renderer, "filter"));
    // Added twice, once for the beauty's colour slot and once for its alpha slot.
    filters.push_back(renderer_filter.get());
    filters.push_back(renderer_filter.get());
    EXPECT_EQ(imp.filters(), filters);
}

// A clash is judged by the published names, not by the ids: the same id on a gray and an RGB
// output is accepted. The id "beauty" is passed over without a log line, while "beauty2" is an
// ordinary output, so the whole id counts and not its beginning.
TEST(RenderSetUpOutputs, BeautyIsSkippedAndSharedOrEmptyIdsAreRefused)
{
    public_entry_t entry;
    struct node_case_t {
        iface::guid_t clsid;
        const char* id;
        const char* expressions;
        std::vector<std::string> names; // what it publishes unless refused
        std::size_t rule_sets;          // the slots it takes unless refused
    };
    // All three have the id "x". rgb_x and rgba_x both publish "x(rgb)" and so exclude each other;
    // the names of gray_x differ from those of rgb_x.
    const node_case_t gray_x{api::clsids::LPE_Gray32F_Output, "x", "CD*L", {"x(gray)"}, 1};
    const node_case_t rgb_x{api::clsids::LPE_RGB32F_Output, "x", "CS*L", {"x(rgb)"}, 1};
    const node_case_t rgba_x{api::clsids::LPE_RGBA32F_Output, "x", "CD*L", {"x(rgba)", "x(rgb)", "x(alpha)"}, 2};
    // The clashing name is appended for each case. It is "x(rgb)" whichever of rgb_x and rgba_x
    // comes first, so the expected line does not depend on the connection order.
    const std::string refused_x =
        "IntegratorRenderer: the light-path output \"x\" is left out: an earlier output is named ";
    struct case_t {
        const char* label;
        std::vector<node_case_t> nodes;
        // of two nodes, the later in connection order is refused: it publishes nothing and takes no slot
        bool later_refused;
        std::vector<std::string> log; // in any order
    } const cases[] = {
        {"beauty", {{api::clsids::LPE_Gray32F_Output, "beauty", "CD*L", {}, 0}}, false, {}},
        {"beauty2", {{api::clsids::LPE_Gray32F_Output, "beauty2", "CD*L", {"beauty2(gray)"}, 1}}, false, {}},
        {"two rgb outputs of one id", {rgb_x, rgb_x}, true, {refused_x + "\"x(rgb)\""}},
        {"an rgb and an rgba output of one id share x(rgb)", {rgba_x, rgb_x}, true, {refused_x + "\"x(rgb)\""}},
        {"a gray and an rgb output of one id publish different names", {gray_x, rgb_x}, false, {}},
        {"an empty id",
         {{api::clsids::LPE_Gray32F_Output, "", "CD*L", {}, 0}},
         false,
         {"IntegratorRenderer: the light-path output \"(gray)\" is left out: its id is empty"}},
        {"an empty id of an rgba output",
         {{api::clsids::LPE_RGBA32F_Output, "", "CD*L", {}, 0}},
         false,
         {"IntegratorRenderer: the light-path output \"(rgba)\" is left out: its id is empty"}},
        {"deprecated",
         {{clsids::LPE_RGBA32F_Output_Deprecated, "old", "CD*L", {"old(rgba)", "old(rgb)", "old(alpha)"}, 2}},
         false,
         {}},
        // the integrator leaves a malformed expression out; the log names the output that holds it
        {"malformed expressions",
         {{api::clsids::LPE_Gray32F_Output, "m", "C<.>*Q, CD*L", {"m(gray)"}, 1},
          {api::clsids::LPE_RGBA32F_Output, "n", "C(D", {"n(rgba)", "n(rgb)", "n(alpha)"}, 2}},
         false,
         {"IntegratorRenderer: light-path output \"m\" (expressions): [pathexp] Parse error: unknown label 'Q' at "
          "char 5 in \"C<.>*Q\"",
          "IntegratorRenderer: light-path output \"n\" (rgb expressions): [pathexp] Parse error: missing ')' at "
          "char 1 in \"C(D\""}},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.label);
        const auto renderer = entry.make(api::clsids::IntegratorRenderer);
        std::vector<std::pair<iptr<api::i_node1_t>, const node_case_t*>> nodes;
        for (const node_case_t& n : c.nodes) {
            // The pointer refers into `cases`, which outlives this vector. The node is kept beside
            // it because two nodes may be described by identical data.
            nodes.emplace_back(named_output(entry, n.clsid, n.id, n.expressions), &n);
            attach(renderer, "outputs", nodes.back().first);
        }
        quorvel::testing::core_log_capture_t log;
        renderer->update(nullptr, false);
        std::vector<std::string> lines = log.take();
        std::vector<std::string> expected_lines = c.log;
        // Both sides are sorted because nodes are handled in connection order, which may differ
        // from the order of the table.
        std::sort(lines.begin(), lines.end());
        std::sort(expected_lines.begin(), expected_lines.end());
        EXPECT_EQ(lines, expected_lines);

        // the slots follow the connection order, which the plug keeps
        std::vector<std::string> published;
        // Next free slot, advanced by each accepted node in connection order just as the renderer
        // is expected to do.
        std::int32_t slot = 0;
        std::map<std::string, std::int32_t> first_slot;
        const auto order = in_connection_order(renderer);
        for (std::size_t i = 0; i < order.size(); ++i) {
            // Just two nodes are attached in these cases, so index 1 is the refused one. Skipping
            // it adds no names and no slots, which is what the refusal promises.
            if (c.later_refused && i == 1)
                continue;
            // Matches by node identity: with two equal rgb_x entries the data alone could not tell
            // which node this is.
            const auto found =
                std::find_if(nodes.begin(), nodes.end(), [&](const auto& node) { return node.first == order[i]; });
            const node_case_t& n = *found->second;
            // Of an RGBA node's names only "(alpha)" belongs to the second slot; "(rgba)" and
            // "(rgb)" start at the first.
            for (const std::string& name : n.names)
                first_slot[name] = name.find("(alpha)") != std::string::npos ? slot + 1 : slot;
            published.insert(published.end(), n.names.begin(), n.names.end());
            // Malformed expressions do not change the count: "m" takes 1 slot and "n" takes 2, so
            // the beauty colour lands at 3 in that case.
            slot += static_cast<std::int32_t>(n.rule_sets);
        }
        const auto outputs = query<api::i_output_list_t>(renderer)->get_outputs();
        // The beauty's three images are there in every case, also when the only attached node was
        // refused or skipped.
        EXPECT_EQ(outputs.size(), published.size() + 3);
        for (const std::string& name : published) {
            ASSERT_TRUE(image_of(outputs, name)) << name;
            EXPECT_EQ(image_of(outputs, name)->slot(), first_slot[name]) << name;
        }
        // The two extra sets are the beauty's colour and alpha rules.
        EXPECT_EQ(imp_of(renderer).rule_sets().size(), static_cast<std::size_t>(slot) + 2);
        EXPECT_EQ(imp_of(renderer).beauty_color_slot(), slot);
    }
}

// The joined list of a refused rule set, as the log gives it.
std::string too_complex_line(const std::string& list)
{
    // Required by the parser's signature; the flag has no place in the log line.
    bool negated = false;
    std::string joined;
    // Going through the parser gives the rules in the order of the set, trimmed, without
    // duplicates and without the mark, so the list "b, a" is expected as "a, b". Joining the raw
    // text instead would not match for a list written in another order.
    for (const std::string& rule : parse_label_list(list, negated))
        joined += (joined.empty() ? "" : ", ") + rule;
    return "[pathexp] light-path expressions too complex to compile: " + joined + " left out";
}

// The separator goes between copies and not at the ends: "ab" twice with "|" gives "ab|ab". A
// count of zero or less gives an empty text.
std::string repeated(const std::string& text, int count, const std::string& separator = "")
{
    std::string out;
    for (int i = 0; i < count; ++i)
        out += (i ? separator : "") + text;
    return out;
}

// A list that is too complex is left out as a whole with a log line, and rendering continues
// without it; one that merely looks involved has to compile silently.
TEST(RenderSetUpOutputs, HostileExpressionListsAreCompiledOrRefusedWhole)
{
    std::string copies, counted_tails;
    // The number makes each expression different. Identical copies would collapse into one entry
    // of the parsed set and the list would no longer be large.
    for (int k = 0; k < 1000; ++k)
        copies += (k ? ", " : "") + ("C<R.'lbl" + std::to_string(k) + "'>*L");
    // Sixty alternatives whose counts run through 0 to 7 again and again. They are joined by "|",
    // not by a list separator, so the text remains one single expression.
    for (int k = 0; k < 60; ++k)
        counted_tails += (k ? "|" : "") + (".*D.{" + std::to_string(k % 8) + "}");
    struct case_t {
        const char* label;
        std::string list;
        bool refused;
    };
    // The first case is large by its number of expressions, the third and fourth by the structure
    // of one expression. The accepted case splits at its comma into two rules.
    const case_t cases[] = {
        {"a thousand copies of a labelled rule", copies, true},
        {"nested alternatives", "C(R|(T|(D|(G|(S|'a')))))*L, C((R|T)(D|G)|S)*L", false},
        {"alternatives of counted tails", "C(" + counted_tails + ")L", true},
        {"a long chain of wildcards", "C" + repeated(".*D", 2000) + "L", true},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.label);
        public_entry_t entry;
        entry.root->begin_edit();
        small_scene_t scene(entry, sml::int2{{16, 16}});
        attach(scene.renderer, "outputs", named_output(entry, api::clsids::LPE_Gray32F_Output, "hostile", c.list));
        // Opened just before end_edit, so it captures what closing the edit logs and nothing that
        // building the scene may have logged earlier.
        quorvel::testing::core_log_capture_t log;
        entry.root->end_edit();
        const std::vector<std::string> lines = log.take();
        // each integrator that refuses the list says so once, naming the whole list
        EXPECT_EQ(lines.empty(), !c.refused);
        // How many lines there are is left open; each one has to be the complete expected text.
        for (const std::string& line : lines)
            EXPECT_EQ(line, too_complex_line(c.list));

        // the render goes on: the beauty gets its light
        const auto renderer = query<api::i_renderer_t>(scene.renderer);
        // Made before resume() so that it is already listening when rendering starts.
        progress_recorder_t progress(renderer);
        renderer->resume();
        ASSERT_TRUE(progress.wait_for(1));
        // Rendering is stopped before the pixels are read.
        renderer->pause();
        sml::int2 size{};
        const std::vector<float> beauty = read_output(scene.renderer, "beauty(rgb)", size);
        EXPECT_GT(*std::max_element(beauty.begin(), beauty.end()), 0.0f);
    }
}

// Runs the same settings through both gray classes. The text uses ";" and a leading mark, so each
// node should yield the two expressions "CD*L" and "CS*L" and an inverted image.
TEST(RenderSetUpOutputs, DeprecatedAndCurrentGrayNodesGiveTheSameOutputs)
{
    public_entry_t entry;
    std::vector<std::vector<expression_set_t>> rules;
    std::vector<std::vector<std::string>> names;
    for (const iface::guid_t& clsid : {api::clsids::LPE_Gray32F_Output, clsids::LPE_Gray32F_Output_Deprecated}) {
        const auto renderer = entry.make(api::clsids::IntegratorRenderer);
        attach(renderer, "outputs", named_output(entry, clsid, "g", "!CD*L;CS*L"));
        renderer->update(nullptr, false);
        // Kept in a vector outside the loop, because each pass has a renderer of its own that is
        // gone when the results are compared.
        rules.push_back(imp_of(renderer).rule_sets());
        std::vector<std::string> published;
        for (const auto& output : query<api::i_output_list_t>(renderer)->get_outputs())
            published.push_back(output.first);
        std::sort(published.begin(), published.end());
        names.push_back(published);
        EXPECT_TRUE(image_of(query<api::i_output_list_t>(renderer)->get_outputs(), "g(gray)")->invert());
    }
    EXPECT_EQ(rules[0], rules[1]);
    EXPECT_EQ(names[0], names[1]);
}

// The edit is made on the String node behind the output node, two connections away from the
// renderer, and still has to reach it at its next update.
TEST(RenderSetUpOutputs, EditedOutputNodeRebuildsTheRenderersOutputs)
{
    public_entry_t entry;
    const auto renderer = entry.make(api::clsids::IntegratorRenderer);
    const auto node = named_output(entry, api::clsids::LPE_RGB32F_Output, "before");
    attach(renderer, "outputs", node);
    renderer->update(nullptr, false);
    EXPECT_EQ(query<api::i_output_list_t>(renderer)->get_outputs().count("before(rgb)"), 1u);
    query<api::i_string_t>(source_of(node, "id"))->set_value("after");
    renderer->update(nullptr, false);
    const auto outputs = query<api::i_output_list_t>(renderer)->get_outputs();
    // The old name must be gone, which shows that the outputs are rebuilt and not merely added to.
    EXPECT_EQ(outputs.count("before(rgb)"), 0u);
    EXPECT_EQ(outputs.count("after(rgb)"), 1u);
}

TEST(RenderSetUpOutputs, CustomOutputOfTheBeautyRulesRendersTheBeautyImage)
{
    public_entry_t entry;
    entry.root->begin_edit();
    small_scene_t scene(entry);
    // "C<.>*L" is the rule set that the renderer uses for its beauty colour, so "all" should
    // gather the same light; "none" holds the same expression with the mark.
    attach(scene.renderer, "outputs", named_output(entry, api::clsids::LPE_RGB32F_Output, "all", "C<.>*L"));
    attach(scene.renderer, "outputs", named_output(entry, api::clsids::LPE_Gray32F_Output, "none", "!C<.>*L"));
    entry.root->end_edit();
    const auto renderer = query<api::i_renderer_t>(scene.renderer);
    progress_recorder_t progress(renderer);
    renderer->resume();
    ASSERT_TRUE(progress.wait_for(2));
    renderer->pause();

    sml::int2 size{};
    const std::vector<float> beauty = read_output(scene.renderer, "beauty(rgb)", size);
    const std::vector<float> all = read_output(scene.renderer, "all(rgb)", size);
    const std::vector<float> none = read_output(scene.renderer, "none(gray)", size);
    ASSERT_EQ(beauty.size(), all.size());
    ASSERT_EQ(beauty.size(), none.size());
    float lit = 0.0f;
    for (std::size_t i = 0; i < beauty.size(); ++i) {
        ASSERT_TRUE(std::isfinite(all[i]) && std::isfinite(none[i])) << i;
        // Pixels are four floats apart, and the fourth is left out of the comparison. The others
        // may differ by 1e-4 plus 1e-4 of the beauty value: for a value of 2 that is 3e-4.
        if (i % 4 == 3)
            continue;
        // same paths, same filter settings: the same pixels
        EXPECT_NEAR(all[i], beauty[i], 1e-4f + 1e-4f * std::fabs(beauty[i])) << i;
        // Remembers the brightest value, so that two entirely black images cannot pass as equal.
        lit = std::max(lit, beauty[i]);
    }
    EXPECT_GT(lit, 0.0f);
    // a negated list reads one minus what it gathered
    const float centre = none[static_cast<std::size_t>((9 * size[0] + 16) * 4)];
    // The value is the first float of the pixel in row 9, column 16, so the image has to be larger
    // than that. One minus a gathered amount is below 1 only if light did arrive there: 0.3
    // gathered would read 0.7.
    EXPECT_LT(centre, 1.0f);
}

} // namespace
} // namespace quorvel
