// The node reference page, byte for byte, on a node whose metadata the test writes.
#include "app/graph_editing/node_documentation.h"

#include <gtest/gtest.h>

#include "app/commands/commands_testing.h"
#include "app/graph_editing/graph_answers.h"
#include "object_model/object.h"
#include "object_model/object_factory.h"

namespace dorevezuvi {
namespace {

namespace api = quorvel::api;
using iface::iptr;

// Compares whole pages, byte for byte, with text put together from a fixed head, a body and a
// fixed tail. A stub node carries the metadata, the plug map and the class id that a test writes
// into it, while a small registry filled by the fixture supplies the class names. A test creates
// the node raw, fills it in, and wraps it with make() only in the call that asks for the page. The
// last fixture works on real core nodes behind their project wrappers instead, and looks for
// fragments because the rest of such a page comes from the core's own metadata.
struct plug_t final : iface::listed_object_t<api::i_plug1_t> {
    plug_t(std::string name, std::int32_t index) : name_(std::move(name)), index_(index) {}
    const std::string& name() const override { return name_; }
    void set_name(const std::string& name) override { name_ = name; }
    const std::int32_t& index() const override { return index_; }
    const iface::guid_t& type_id() const override { return api::iids::i_float_t; }
    iptr<api::i_node1_t> owner() const override { return nullptr; }
    const iface::guid_set& accepted_interfaces() const override { return accepted_; }
    void set_accepted_interfaces(const iface::guid_set& ids) override { accepted_ = ids; }
    connections_t& connections() override { return connections_; }
    const connections_t& connections() const override { return connections_; }
    bool is_changed() const override { return false; }
    bool is_multiple() const override { return false; }
    void set_changed() override {}
    void clear_changed() override {}
    std::string name_;
    std::int32_t index_;
    iface::guid_set accepted_;
    connections_t connections_;
};

// A node that reports `clsid` and the metadata the test gives it.
struct node_t final : iface::listed_object_t<api::i_node1_t, iface::i_serializable_t> {
    // With `tells_class` off the node denies i_serializable_t although it implements it, and
    // clears the caller's slot before answering false. clsid() belongs to that interface, so this
    // is how a test gets a node whose class cannot be asked for. Other ids still go to the base.
    bool query_interface(const iface::guid_t& iid, void* out) override
    {
        if (iid == iface::i_serializable_t::iid && !tells_class) {
            iface::release_slot(out);
            return false;
        }
        return listed_object_t::query_interface(iid, out);
    }
    iface::guid_t clsid() override { return class_id; }
    void write_parts(const iptr<iface::i_serializer_t>&) override {}
    void serialize(const iptr<iface::i_serializer_t>&) override {}
    void deserialize(const iptr<iface::i_serializer_t>&) override {}
    const plug_map_t& plugs() const override { return plug_map; }
    iptr<api::i_plug1_t> find_plug(const std::string&) override { return nullptr; }
    dependents_t& dependents() override { return dependent_plugs; }
    const dependents_t& dependents() const override { return dependent_plugs; }
    const iface::guid_set& supported_interfaces() const override { return supported; }
    const iface::any_map* metadata() const override { return &meta; }
    // Two lookups in `meta`: the table under "plug_info", then the entry in it under the plug's
    // name, not its index. The names given to add_plug therefore have to match the keys of that
    // table for a plug to have information.
    const iface::any_map& plug_info(const std::string& plug_name) const override
    {
        const auto& table = any_map_get<const iface::any_map&>(meta, "plug_info");
        return any_map_get<const iface::any_map&>(table, plug_name);
    }
    iptr<api::i_node1_t> default_value(const iptr<api::i_plug1_t>&) override { return nullptr; }
    void input_changed(const iptr<api::i_plug1_t>&, const iptr<api::i_node1_t>&) override {}
    void invalidate() override {}
    bool can_connect(const iptr<api::i_plug1_t>&, const iptr<api::i_node1_t>&) override { return false; }
    bool connect(const iptr<api::i_plug1_t>&, const iptr<api::i_node1_t>&) override { return false; }
    bool disconnect(const iptr<api::i_plug1_t>&, const iptr<api::i_node1_t>&) override { return false; }
    void update(update_context_t, bool) override {}
    std::int32_t add_observer(observer_t) override { return 0; }
    void remove_observer(std::int32_t) override {}

    void add_plug(const std::string& name, std::int32_t index)
    {
        // The map is keyed by index, so a second plug added under the same index replaces the
        // first.
        plug_map[index] = iptr<api::i_plug1_t>(static_cast<api::i_plug1_t*>(new plug_t(name, index)));
    }
    bool tells_class = true;
    iface::guid_t class_id{};
    plug_map_t plug_map;
    dependents_t dependent_plugs;
    iface::guid_set supported;
    iface::any_map meta;
};

// Registers two classes that differ in what they say about their name: `named` has both a
// "class_name" and a "ui-name", `plain` has just the first. The page titles "Fancy Node" and
// "Plain" expected below show that "ui-name" wins where there is one and "class_name" serves
// otherwise.
struct node_documentation_test : ::testing::Test {
    node_documentation_test()
    {
        iface::basic_object_factory_t::create(nullptr, iface::i_object_factory_t::iid, registry.slot());
        // One differing byte is enough to make the two ids distinct keys in the registry.
        named.data[0] = 1;
        plain.data[0] = 2;
        registry->register_class(named, nullptr,
                                 {{"class_name", std::string("Fancy")}, {"ui-name", std::string("Fancy Node")}}, nullptr,
                                 nullptr);
        registry->register_class(plain, nullptr, {{"class_name", std::string("Plain")}}, nullptr, nullptr);
    }
    // node_t has two interface bases, so the cast picks the one that the page function takes. The
    // tests wrap a node once and do not touch the raw pointer afterwards, since the temporary made
    // here is its sole holder.
    iptr<api::i_node1_t> make(node_t* node) { return iptr<api::i_node1_t>(static_cast<api::i_node1_t*>(node)); }
    iptr<iface::i_object_factory_t> registry;
    iface::guid_t named{}, plain{};
};

// The frame around each expected body. It is compared as it stands, so a changed space or line
// break in the page's frame fails the tests that use it.
const char* const head =
    "<!DOCTYPE html>\n"
    "<html style=\"height:100%;\">\n"
    "<body style=\"height:100%;\">\n"
    "<table width=\"800\" border=\"0\" style=\"padding:10px; height:100%;\" bgcolor=\"#fafafa\">\n"
    "<tbody>\n"
    "<tr><td>\n";
const char* const tail =
    "</td></tr>\n"
    "<tr style=\"height:100%;\"></tr>\n"
    "</tbody>\n"
    "</table>\n"
    "</body>\n"
    "</html>\n";

// Each plug stands for one case. "size" has everything; "bare" has a minimum without a maximum, so
// no range is written; "hidden" has no entry in the table and is left out of the list; "odd" has
// integers where floats and a text are expected, so its range and description are dropped and its
// name remains.
TEST_F(node_documentation_test, APageWithEverySection)
{
    auto* node = new node_t;
    node->class_id = named;
    node->add_plug("size", 0);
    node->add_plug("bare", 1);
    node->add_plug("hidden", 2);
    node->add_plug("odd", 3);
    node->meta = {
        {"desc", std::string("Mixes <a> & <b>.")},
        {"refs", std::vector<std::string>{"https://example.org/a", "https://example.org/b"}},
        {"plug_info",
         iface::any_map{
             {"size", iface::any_map{{"ui-name", std::string("Size")}, {"min", 0.0f}, {"max", 1.0f},
                                     {"desc", std::string("How big.")}}},
             {"bare", iface::any_map{{"min", 2.0f}}},
             {"odd", iface::any_map{{"min", 1}, {"max", 5}, {"desc", 7}}},
         }},
    };
    // Plugs follow their indices (0, 1, 3). Range ends are written with four decimals, so 0.0f and
    // 1.0f become "[0.0000, 1.0000]", and the two plugs without a "ui-name" are listed under their
    // plug names. The markup characters in the description come through unchanged.
    const std::string expected = std::string(head) +
                                 "<h1>Fancy Node</h1>\n"
                                 "<p>Mixes <a> & <b>.</p>\n"
                                 "<h3>Input Plugs</h3>\n"
                                 "<ul>\n"
                                 "<li>\n<strong>Size</strong>\n[0.0000, 1.0000]\n - How big.\n</li>\n"
                                 "<li>\n<strong>bare</strong>\n</li>\n"
                                 "<li>\n<strong>odd</strong>\n</li>\n"
                                 "</ul>\n"
                                 "<h3>References</h3>\n"
                                 "<ul>\n"
                                 "<li><a href=\"https://example.org/a\">https://example.org/a</a></li>\n"
                                 "<li><a href=\"https://example.org/b\">https://example.org/b</a></li>\n"
                                 "</ul>\n" +
                                 tail;
    EXPECT_EQ(node_documentation_page(*registry, make(node)), expected);
}

// Neither node has plugs, so the input heading must be missing too, not merely its list. The
// second case shows that an empty reference list counts as none, heading included, and that a
// description stored as an integer is passed over.
TEST_F(node_documentation_test, MissingPartsLeaveTheirLinesOut)
{
    struct case_t {
        const char* name;
        iface::any_map meta;
    };
    const case_t cases[] = {
        {"no metadata", {}},
        {"empty references and a description of another type", {{"refs", std::vector<std::string>{}}, {"desc", 5}}},
    };
    for (const case_t& c : cases) {
        auto* node = new node_t;
        node->class_id = plain;
        node->meta = c.meta;
        EXPECT_EQ(node_documentation_page(*registry, make(node)), std::string(head) + "<h1>Plain</h1>\n" + tail) << c.name;
    }
}

// The class id is a registered one, so the refused interface is the sole reason for the empty
// answer. A null node gives the same answer.
TEST_F(node_documentation_test, ANodeThatDoesNotTellItsClassHasNoPage)
{
    auto* node = new node_t;
    node->class_id = named;
    node->tells_class = false;
    EXPECT_EQ(node_documentation_page(*registry, make(node)), std::nullopt);
    EXPECT_EQ(node_documentation_page(*registry, nullptr), std::nullopt);
}

// A node of the project is a wrapper around its core node: the page is the core class's, with the core
// node's description and plugs.
struct wrapped_node_documentation_test : ::testing::Test, testing::graph_fixture_t {
    // A fatal failure in SetUp keeps the test body from running, so no core class is used when the
    // library did not load.
    void SetUp() override { ASSERT_TRUE(testing::core().root) << "core build not loaded: " << QUORVEL_CORE_LIBRARY; }
};

TEST_F(wrapped_node_documentation_test, AWrappedNodeIsDocumentedAsTheCoreNodeItWraps)
{
    struct case_t {
        iface::guid_t core_class;
        const char* title;
        const char* plug_line; // one plug's block as the core node describes it
    };
    // The transform's text runs from the label straight to the description, so it also proves that
    // no range is written between them. A null `plug_line` limits a row to the title checks.
    const case_t cases[] = {
        {api::clsids::SRTTransform, "SRT Transform", "<strong>Translation</strong>\n - Translation along the X, Y, Z axis.\n"},
        {api::clsids::GenericMaterial, "Generic Material", nullptr},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.title);
        auto wrapped = node(c.core_class, "my node");
        const auto page = node_documentation_page(*registry, core_of(wrapped));
        ASSERT_TRUE(page);
        // The title is computed by the app's own helper and checked against the table first, which
        // tells a wrong class name apart from a wrong page.
        const std::string title = class_display_name(registry->class_info(c.core_class));
        EXPECT_EQ(title, c.title);
        EXPECT_NE(page->find("<h1>" + title + "</h1>\n"), std::string::npos) << *page;
        // The wrapper's class must not show through: the page is asked of the core node behind it.
        EXPECT_EQ(page->find("QuorvelNode"), std::string::npos) << *page;
        EXPECT_EQ(page->find("my node"), std::string::npos) << *page; // the class, not the node's own name
        if (c.plug_line) {
            EXPECT_NE(page->find(c.plug_line), std::string::npos) << *page;
        }
    }
}

} // namespace
} // namespace dorevezuvi
