// Scenes of the fake host from JSON.
#include "scene_json.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include <boost/property_tree/json_parser.hpp>

namespace modo_sim {

namespace pt = boost::property_tree;
using modo_standin::item_t;
using modo_standin::scene_t;
using modo_standin::value_t;

namespace {

// Documents are small; these bound what a hostile one can make the host allocate or walk.
constexpr std::size_t most_items = 100000;
// The budget counts single numbers across a whole document, sub-scenes included: a point or normal
// spends 3, a uv 2 and a polygon corner 1. Matrix elements and channel values don't draw on it.
constexpr std::size_t most_values = 4000000;
// The outermost scene has depth 0, so depth 16 is still read and depth 17 is refused.
constexpr int deepest_nesting = 16;

// Throws a type that is not a ptree_error, so the message passes through build_scene's handler
// unchanged.
[[noreturn]] void fail(const std::string& what) { throw std::invalid_argument("scene: " + what); }

// Takes the text only if strtod consumes all of it: "1.5" passes, "1.5x" and "1.5 " don't. The
// empty text needs its own test, because there the end pointer already stands on the terminator.
// Infinity and NaN parse but are refused as not finite.
double number(const std::string& text)
{
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || !end || *end != '\0' || !std::isfinite(value))
        fail("not a number: \"" + text + "\"");
    return value;
}

// A channel value: a whole number is an integer, another number a double, anything else text.
value_t channel_value(const std::string& text)
{
    value_t value;
    char* end = nullptr;
    // Integer goes first because strtod would accept the same text. "12" becomes an integer with
    // both i and d set; "2.0" and "1e3" stop strtol early and become real. The property tree keeps
    // JSON values as text, so a quoted "12" is an integer too, while true ends up as the text
    // "true".
    const long whole = std::strtol(text.c_str(), &end, 10);
    if (!text.empty() && end && *end == '\0' && whole >= -2147483647L - 1 && whole <= 2147483647L) {
        value.kind = value_t::integer;
        value.i = int(whole);
        value.d = double(whole);
        return value;
    }
    const double real = std::strtod(text.c_str(), &end);
    if (!text.empty() && end && *end == '\0' && std::isfinite(real)) {
        value.kind = value_t::real;
        value.d = real;
        return value;
    }
    value.kind = value_t::text;
    value.s = text;
    return value;
}

// Reads a list of N-number lists, such as [[0,0,0],[1,0,0]] for N = 3. Every tuple must have
// exactly N numbers, and the budget is shared with the caller, so it keeps falling from one list
// to the next.
template <std::size_t N>
std::vector<std::array<float, N>> tuples(const pt::ptree& list, std::size_t& budget)
{
    std::vector<std::array<float, N>> out;
    for (const auto& entry : list) {
        std::array<float, N> tuple{};
        std::size_t k = 0;
        for (const auto& component : entry.second) {
            if (k == N)
                fail("a tuple has more than " + std::to_string(N) + " numbers");
            tuple[k++] = float(number(component.second.data()));
        }
        if (k != N)
            fail("a tuple has fewer than " + std::to_string(N) + " numbers");
        // Compared before subtracting, since the unsigned budget would otherwise wrap round to a
        // huge value.
        if (budget < N)
            fail("too many values");
        budget -= N;
        out.push_back(tuple);
    }
    return out;
}

// Surfaces are read by key in a fixed order, whatever their order in the document: points come
// first, because the normals, uvs and polygons are all checked against their number. A missing key
// leaves that part of the surface as constructed.
std::shared_ptr<modo_standin::mesh_t> read_mesh(const pt::ptree& node, std::size_t& budget)
{
    auto mesh = std::make_shared<modo_standin::mesh_t>();
    mesh->convertible = node.get<bool>("convertible", true);
    if (const auto surfaces = node.get_child_optional("surfaces"))
        for (const auto& entry : *surfaces) {
            const pt::ptree& s = entry.second;
            modo_standin::surface_data_t surface;
            if (const auto tag = s.get_optional<std::string>("tag"))
                surface.tag = *tag;
            if (const auto points = s.get_child_optional("points"))
                surface.points = tuples<3>(*points, budget);
            if (const auto normals = s.get_child_optional("normals"))
                surface.normals = tuples<3>(*normals, budget);
            if (const auto uvs = s.get_child_optional("uvs"))
                surface.uvs = tuples<2>(*uvs, budget);
            // Normals and uvs are optional, but when given there must be one for each point: 4
            // points go with 4 normals or none.
            if (!surface.normals.empty() && surface.normals.size() != surface.points.size())
                fail("normals and points differ in number");
            if (!surface.uvs.empty() && surface.uvs.size() != surface.points.size())
                fail("uvs and points differ in number");
            if (const auto polygons = s.get_child_optional("polygons"))
                for (const auto& polygon : *polygons) {
                    std::vector<unsigned> corners;
                    for (const auto& corner : polygon.second) {
                        const double at = number(corner.second.data());
                        // Tested while still a double, before the cast to unsigned could hide a
                        // negative or fractional index. With 4 points, 0 to 3 pass, while 4, -1
                        // and 2.5 fail.
                        if (at < 0 || at >= double(surface.points.size()) || at != std::floor(at))
                            fail("a polygon names a point that the surface doesn't have");
                        if (budget == 0)
                            fail("too many values");
                        --budget;
                        corners.push_back(unsigned(at));
                    }
                    if (corners.size() < 3)
                        fail("a polygon has fewer than three points");
                    surface.polygons.push_back(std::move(corners));
                }
            mesh->surfaces.push_back(std::move(surface));
        }
    return mesh;
}

// Fills one scene in passes: types, then items, then the references between items, then sub-scenes
// by recursion. A failure throws midway and leaves the scene half filled, so the caller has to
// discard it.
void read_items(const pt::ptree& document, scene_t& scene, std::size_t& budget, int depth)
{
    if (depth > deepest_nesting)
        fail("sub-scenes nest too deeply");
    // Types come before the items that may use them. A parent must already be known when its child
    // is read, so a new parent is listed ahead of its children.
    if (const auto types = document.get_child_optional("types"))
        for (const auto& entry : *types) {
            const std::string name = entry.second.get<std::string>("name");
            const std::string parent = entry.second.get<std::string>("parent", "");
            if (name.empty() || (!parent.empty() && !modo_standin::type_code(parent)))
                fail("a type needs a name and a known parent");
            modo_standin::add_type(name, parent);
        }
    const auto items = document.get_child_optional("items");
    if (items) {
        if (items->size() > most_items)
            fail("too many items");
        for (const auto& entry : *items) {
            const pt::ptree& node = entry.second;
            // Type and name are required: get without a default throws a ptree_error, which
            // build_scene converts.
            const std::string type = node.get<std::string>("type");
            const std::string name = node.get<std::string>("name");
            // Names are the keys by which sources, links and layers find their items, so a
            // duplicate would make a reference ambiguous.
            if (scene.find(name))
                fail("two items are named \"" + name + "\"");
            item_t* item = scene.add_item(type, name);
            if (const auto channels = node.get_child_optional("channels"))
                for (const auto& channel : *channels) {
                    if (!channel.second.empty())
                        fail("channel \"" + channel.first + "\" is not a single value");
                    item->set_channel(channel.first, channel_value(channel.second.data()));
                }
            if (const auto matrix = node.get_child_optional("matrix")) {
                std::size_t k = 0;
                for (const auto& element : *matrix) {
                    if (k == 16)
                        fail("a matrix has more than 16 numbers");
                    item->world[k++] = number(element.second.data());
                }
                if (k != 16)
                    fail("a matrix has fewer than 16 numbers");
            }
            // shader-tree layers are switched on unless the document says otherwise
            if (item->IsA(modo_standin::type_code(LXsITYPE_TEXTURELAYER)) && item->ChannelLookup("enable") < 0) {
                // The channels of the document are already set here, so an "enable" it gives, even
                // 0, is kept.
                value_t on;
                on.i = 1;
                on.d = 1.0;
                item->set_channel("enable", on);
            }
            item->has_locator = node.get<bool>("locator", true);
            if (const auto mesh = node.get_child_optional("mesh"))
                item->mesh = read_mesh(*mesh, budget);
        }
        // Names refer to items of the same scene, so they are resolved once every item exists.
        std::size_t index = 0;
        std::vector<const item_t*> placed;   // every layer has one place in the shader tree
        for (const auto& entry : *items) {
            // Pairs the document's entries with the scene's items by position, which relies on
            // add_item appending one item per call, in order.
            item_t* item = scene.items[index++].get();
            auto resolve = [&scene](const std::string& name) {
                item_t* found = scene.find(name);
                if (!found)
                    fail("no item is named \"" + name + "\"");
                return found;
            };
            if (const auto source = entry.second.get_optional<std::string>("source"))
                item->source = resolve(*source);
            if (const auto links = entry.second.get_child_optional("links"))
                for (const auto& link : *links)
                    item->shade_links.push_back(resolve(link.second.data()));
            if (const auto layers = entry.second.get_child_optional("layers"))
                for (const auto& layer : *layers) {
                    item_t* child = resolve(layer.second.data());
                    // The list spans all parents in this scene: if A and B both name C as a layer,
                    // the second fails, as does A naming C twice or naming itself.
                    if (child == item || std::find(placed.begin(), placed.end(), child) != placed.end())
                        fail("\"" + child->name + "\" has more than one place in the shader tree");
                    placed.push_back(child);
                    item->layers.push_back(child);
                }
        }
    }
    if (const auto subs = document.get_child_optional("scenes"))
        for (const auto& entry : *subs) {
            auto sub = std::make_unique<scene_t>();
            // A sub-scene has its own items and its own item limit but spends from the same
            // budget, so splitting a document into sub-scenes gains no extra values.
            read_items(entry.second, *sub, budget, depth + 1);
            scene.sub_scenes.push_back(std::move(sub));
        }
}

} // namespace

// Each call starts with a full budget. The scene is owned locally until it is complete, so a throw
// destroys whatever was built. Property tree errors, such as a missing name, leave as
// std::invalid_argument with the same "scene: " prefix as the others.
std::unique_ptr<scene_t> build_scene(const pt::ptree& document)
{
    auto scene = std::make_unique<scene_t>();
    std::size_t budget = most_values;
    try {
        read_items(document, *scene, budget, 0);
    } catch (const pt::ptree_error& error) {
        throw std::invalid_argument(std::string("scene: ") + error.what());
    }
    return scene;
}

std::unique_ptr<scene_t> read_scene(std::istream& in, pt::ptree& document)
{
    pt::ptree parsed;
    try {
        pt::read_json(in, parsed);
    } catch (const pt::ptree_error& error) {
        throw std::invalid_argument(std::string("scene: ") + error.what());
    }
    auto scene = build_scene(parsed);
    // Swapped in only after the build has succeeded, so on any failure the caller's document is
    // unchanged.
    document.swap(parsed);
    return scene;
}

} // namespace modo_sim
