// What the three camera classes share as nodes: class information, metadata and plugs, creation and
// aggregation, the defaults their first update connects, and their stored bodies.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/cameras/camera_testing.h"
#include "core/cameras/orthographic_camera.h"
#include "core/cameras/pinhole_camera.h"
#include "core/cameras/pinhole_camera_deprecated.h"
#include "core/framework/node_class.h"
#include "object_model/test_bytes.h"

namespace quorvel {
namespace {

using iface::guid_t;
using iface::iptr;
using test_bytes::hex;

// Checks the camera classes against one table of expected values, so a test is a loop over
// classes() and not a copy per camera. The plug cases are shared by the classes that have such a
// plug, and their order within a class is the plug index expected of the node. The same table
// supplies the expected metadata, the defaults after a first update and, through fresh_stream, the
// expected stored bytes. Nodes are made anew inside each test, so the tests share nothing but
// these constants.
guid_t id(const char* text) { return guid_t::parse(text); }

// Interface ids as text, parsed by id() when a test compares them. A plug is expected to accept
// exactly the one interface named in its case.
const char* const float_id = "{65CE7607-59EF-49cf-A491-4E2B1C6A6ECF}";
const char* const bool_id = "{BB782204-7AF9-4ec9-9667-84B3D9485E9F}";
const char* const transform_id = "{7EC45240-04A2-49ad-AE7D-06202F2C09FC}";
const char* const string_id = "{8444085D-12D8-4F64-844E-7640361786FA}";

// Expected slider entries of a plug's information. min and max bound the value, while slider_min
// and slider_max may span a narrower part of that range.
struct widget_t {
    const char* scale;
    float min, max, slider_min, slider_max;
};

// Selects the check that FirstUpdateConnectsTheDefaults makes on the node connected to a plug.
// Only float_value reads plug_case_t::value; bool_value expects false, empty_text an empty string,
// and look_at a node of a certain class.
enum class default_kind_t { float_value, bool_value, look_at, empty_text };

// The texts are held as plain pointers, so whatever they point to has to outlive the case and its
// copies in the class table.
struct plug_case_t {
    const char* name;
    const char* accepted;
    const char* ui_name;
    const char* desc;
    default_kind_t kind;
    float value;
    // When empty, the plug's information must hold nothing but its name and description. When set,
    // six more entries are read and compared.
    std::optional<widget_t> widget;
};

struct class_case_t {
    const char* clsid;
    const char* ui_name;
    const char* class_name;
    const char* desc;
    // Ties the class to i_deprecated_t in both directions: listed when true, absent when false.
    bool deprecated;
    // Position is the plug index. A case inserted in the middle shifts the index expected of every
    // later plug, and also changes which plugs a shortened fresh_stream contains.
    std::vector<plug_case_t> plugs;
};

// The descriptions here and below are compared character for character with the node's own
// metadata, so a text changed in a camera has to be changed here in the same way.
const plug_case_t fov{"fov",
                      float_id,
                      "Field of View",
                      "Field-Of-View camera aperture. Changes the perspective distorsion of the camera.",
                      default_kind_t::float_value,
                      64.0f,
                      widget_t{"linear", 0.0f, 90.0f, 0.0f, 90.0f}};
const plug_case_t aspect_ratio{"aspect_ratio",
                               float_id,
                               "Aspect Ratio",
                               "Pixel aspect ratio, the pixel's width divided by the pixel's height.Normally this "
                               "value is set to the output X resolution divided by the output Y resolution.",
                               default_kind_t::float_value,
                               1.0f,
                               std::nullopt};
const plug_case_t lens_radius{"lens_radius",
                              float_id,
                              "Lens Radius",
                              "Lens radius to use for the depth of field effect. Set to zero to disable depth of "
                              "field.",
                              default_kind_t::float_value,
                              0.0f,
                              widget_t{"log", 0.0f, 1000.0f, 0.0f, 1000.0f}};
const plug_case_t focal_distance{"focal_distance",
                                 float_id,
                                 "Focal Distance",
                                 "Distance of focus for the depth of field effect. The objects on the plane at a "
                                 "distance equal to focal_distance are in focus.",
                                 default_kind_t::float_value,
                                 1.0f,
                                 std::nullopt};
const plug_case_t auto_focus{"auto_focus",
                             bool_id,
                             "Auto Focus",
                             "When enabled, the focal_distance parameter is ignored, and the focal distance used is "
                             "the distance of the object in the center of the camera.",
                             default_kind_t::bool_value,
                             0.0f,
                             std::nullopt};
// Shared by both shifts and both tilts: a value may go from -10 to 10, while the slider covers
// only -2 to 2.
constexpr widget_t shift_widget{"linear", -10.0f, 10.0f, -2.0f, 2.0f};
const plug_case_t horizontal_shift{"horizontal_shift", float_id, "Horizontal Shift",
                                   "Horizontal shift for off-center projection.", default_kind_t::float_value, 0.0f,
                                   shift_widget};
const plug_case_t vertical_shift{"vertical_shift", float_id, "Vertical Shift",
                                 "Vertical shift for off-center projection.", default_kind_t::float_value, 0.0f,
                                 shift_widget};
const plug_case_t horizontal_tilt{"horizontal_tilt", float_id, "Horizontal Tilt",
                                  "Horizontal tilt of the projection plane.", default_kind_t::float_value, 0.0f,
                                  shift_widget};
const plug_case_t vertical_tilt{"vertical_tilt", float_id, "Vertical Tilt", "Vertical tilt of the projection plane.",
                                default_kind_t::float_value, 0.0f, shift_widget};
// The default is a node and not a number, so the 0 given as value is not read.
const plug_case_t transform{"transform", transform_id, "Transform", "Camera transformation.", default_kind_t::look_at,
                            0.0f, std::nullopt};
const plug_case_t label{"label", string_id, "Label", "Label to be used in Light Path Expressions.",
                        default_kind_t::empty_text, 0.0f, std::nullopt};

// The name serves twice, as the plug's name and as a word of its description: "left" gives
// "Position of the viewing frustum's left plane."
plug_case_t window_plug(const char* name, const char* ui_name, float value)
{
    static std::vector<std::string> descs; // keeps the texts alive
    descs.push_back(std::string("Position of the viewing frustum's ") + name + " plane.");
    return {name, float_id, ui_name, descs.back().c_str(), default_kind_t::float_value, value, std::nullopt};
}

// The table is built on the first call, which comes from a running test, so the plug cases above
// are already initialized when they are copied into it. The order matters:
// DeprecatedCameraWithoutLabelGainsIt takes the deprecated camera by its index, 1.
const std::vector<class_case_t>& classes()
{
    static const std::vector<class_case_t> cases{
        {"{11CF98CE-7587-4122-B739-7FAB7B16E69F}",
         "Pinhole Camera",
         "PinholeCamera",
         "Simple camera implementing the pinhole camera model with additional depth of field effect.",
         false,
         {fov, aspect_ratio, lens_radius, focal_distance, auto_focus, horizontal_shift, vertical_shift, horizontal_tilt,
          vertical_tilt, transform, label}},
        {"{0BD33516-84BB-4e67-B790-316CB797D42E}",
         "Pinhole Camera - Deprecated",
         "PinholeCamera",
         "Simple camera implementing the pinhole camera model with additional depth of field effect.",
         true,
         {fov, aspect_ratio, lens_radius, focal_distance, auto_focus, transform, label}},
        {"{DE495460-6E34-4635-9AC3-3B2CC14FDC7E}",
         "Orthographic Camera",
         "OrthographicCamera",
         "Orthographic camera model, i.e. a view with all rays parallel to the view direction.",
         false,
         {window_plug("left", "Left", -1.0f), window_plug("right", "Right", 1.0f),
          window_plug("bottom", "Bottom", -1.0f), window_plug("top", "Top", 1.0f), window_plug("near", "Near", -1.0f),
          window_plug("far", "Far", 1.0f), transform, label}},
    };
    return cases;
}

// The node has not been updated yet. A test that needs the default connections calls update
// itself.
iptr<api::i_node1_t> make(const class_case_t& c) { return testing::make_node(id(c.clsid)); }

// Looks at two sources for each class: the information registered with the class, which needs no
// instance, and the metadata and plugs of a node made from it.
TEST(CameraNodes, ClassInformationAndMetadata)
{
    for (const class_case_t& c : classes()) {
        SCOPED_TRACE(c.ui_name);
        const node_class_t& registered = node_classes().at(id(c.clsid));
        const iface::any_map& info = registered.class_info();
        EXPECT_EQ(iface::any_map_get<std::string>(info, "class_name"), c.class_name);
        EXPECT_EQ(iface::any_map_get<std::string>(info, "ui-name"), c.ui_name);
        iface::guid_set expected{api::iids::i_node1_t, api::iids::i_projection_camera_t, api::iids::i_camera_t,
                                 iids::i_camera_t, iface::i_serializable_t::iid};
        if (c.deprecated)
            expected.insert(api::iids::i_deprecated_t);
        // The comparison is one-sided: the expected interfaces must all be listed, and further
        // ones are accepted, apart from the one tested after the loop.
        const auto& listed = iface::any_map_get<const iface::guid_set&>(info, "supported_interfaces");
        for (const guid_t& iid : expected)
            EXPECT_EQ(listed.count(iid), 1u);
        // Fails only if i_deprecated_t is listed for a class that is not marked deprecated. The
        // opposite case is covered by inserting the interface into the expected set.
        EXPECT_FALSE(listed.count(api::iids::i_deprecated_t) && !c.deprecated);

        auto node = make(c);
        const iface::any_map& metadata = *node->metadata();
        EXPECT_EQ(iface::any_map_get<std::string>(metadata, "desc"), c.desc);
        // Only the number of references is fixed, not their text.
        EXPECT_EQ(iface::any_map_get<const std::vector<std::string>&>(metadata, "refs").size(), 2u);

        // An assertion, because the loop looks plugs up by index and a shorter node would lack
        // some of the keys.
        ASSERT_EQ(node->plugs().size(), c.plugs.size());
        for (std::size_t index = 0; index < c.plugs.size(); ++index) {
            const plug_case_t& p = c.plugs[index];
            SCOPED_TRACE(p.name);
            const auto& plug = node->plugs().at(static_cast<std::int32_t>(index));
            EXPECT_EQ(plug->name(), p.name);
            EXPECT_EQ(plug->accepted_interfaces(), iface::guid_set{id(p.accepted)});
            // No update has run, so a new plug still counts as changed.
            // FirstUpdateConnectsTheDefaults checks that update clears this mark.
            EXPECT_TRUE(plug->is_changed());
            const iface::any_map& plug_info = node->plug_info(p.name);
            EXPECT_EQ(iface::any_map_get<std::string>(plug_info, "ui-name"), p.ui_name);
            EXPECT_EQ(iface::any_map_get<std::string>(plug_info, "desc"), p.desc);
            // The size of 2 catches any stray entry, not just a widget type. The continue also
            // keeps the checks below from reading an empty optional.
            if (!p.widget) {
                EXPECT_EQ(plug_info.count("widget_type"), 0u);
                EXPECT_EQ(plug_info.size(), 2u);
                continue;
            }
            EXPECT_EQ(iface::any_map_get<std::string>(plug_info, "widget_type"), "edit+slider");
            EXPECT_EQ(iface::any_map_get<std::string>(plug_info, "slider_scale"), p.widget->scale);
            EXPECT_EQ(iface::any_map_get<float>(plug_info, "min"), p.widget->min);
            EXPECT_EQ(iface::any_map_get<float>(plug_info, "max"), p.widget->max);
            EXPECT_EQ(iface::any_map_get<float>(plug_info, "slider_min"), p.widget->slider_min);
            EXPECT_EQ(iface::any_map_get<float>(plug_info, "slider_max"), p.widget->slider_max);
        }
    }
}

TEST(CameraNodes, CreationAndAggregation)
{
    for (const class_case_t& c : classes()) {
        SCOPED_TRACE(c.ui_name);
        const node_class_t& registered = node_classes().at(id(c.clsid));
        // both pinhole classes report "PinholeCamera": the class id alone tells them apart
        auto made = make(c);
        EXPECT_EQ(iface::query<iface::i_serializable_t>(made)->clsid(), id(c.clsid));

        // Uses the create function found in the registry for this class id, so the path by which
        // nodes are normally made is the one tested.
        EXPECT_TRUE(testing::aggregates_only_through_unknown(testing::registered_create(id(c.clsid)),
                                                             camera_testing::make_float(0.0f), api::iids::i_camera_t,
                                                             api::iids::i_transform_t));

        // every view of a node reaches the same object
        auto views = iface::query<api::i_projection_camera_t>(made);
        // Goes from the projection camera to i_camera_t and back to i_node1_t, so one comparison
        // covers three interfaces. Identity is compared because pointers to different interfaces
        // of one object may differ.
        const auto node_of_views = iface::query<api::i_node1_t>(iface::query<i_camera_t>(views));
        EXPECT_EQ(iface::identity(node_of_views), iface::identity(made));

        // the registry's deserialize function makes the node without plugs: the body brings them
        iptr<iface::i_unknown_t> empty;
        // Asserted because the resulting object is queried on the next line.
        ASSERT_TRUE(registered.deserialize(nullptr, nullptr, empty));
        EXPECT_TRUE(iface::query<api::i_node1_t>(empty)->plugs().empty());
    }
    iptr<api::i_node1_t> default_camera;
    ASSERT_TRUE(pinhole_camera_t::create(nullptr, api::i_node1_t::iid, default_camera.slot()));
    // Eleven plugs mean the current pinhole camera. The deprecated one reports the same class name
    // but has seven, so the count tells which class this create function makes.
    EXPECT_EQ(default_camera->plugs().size(), 11u);
}

TEST(CameraNodes, FirstUpdateConnectsTheDefaults)
{
    for (const class_case_t& c : classes()) {
        SCOPED_TRACE(c.ui_name);
        auto node = make(c);
        // This single call must both connect a default to every plug and clear the plug's changed
        // mark; the loop checks the two together.
        node->update(nullptr, false);
        for (std::size_t index = 0; index < c.plugs.size(); ++index) {
            const plug_case_t& p = c.plugs[index];
            SCOPED_TRACE(p.name);
            const auto& plug = node->plugs().at(static_cast<std::int32_t>(index));
            // Exactly one connection, asserted because its first element is dereferenced below.
            ASSERT_EQ(plug->connections().size(), 1u);
            EXPECT_FALSE(plug->is_changed());
            const iptr<api::i_node1_t>& source = *plug->connections().begin();
            switch (p.kind) {
            case default_kind_t::float_value: {
                // Starts from a number that is no plug's default, so a get_value that wrote
                // nothing would fail the test. The true and the "x" in the cases below serve the
                // same purpose.
                float value = -7.0f;
                iface::query<api::i_float_t>(source)->get_value(value);
                EXPECT_EQ(value, p.value);
                break;
            }
            case default_kind_t::bool_value: {
                bool value = true;
                iface::query<api::i_bool_t>(source)->get_value(value);
                EXPECT_FALSE(value);
                break;
            }
            case default_kind_t::look_at:
                // Only the class of the connected transform is checked, not its eye point or other
                // inputs.
                EXPECT_EQ(iface::query<iface::i_serializable_t>(source)->clsid(), api::clsids::LookAtTransform);
                break;
            case default_kind_t::empty_text: {
                std::string text = "x";
                iface::query<api::i_string_t>(source)->get_value(text);
                EXPECT_EQ(text, "");
                break;
            }
            }
        }
    }
}

// --- stored bodies ---

// A never-updated camera as a stream's first object, holding its first `count` plugs.
std::string fresh_stream(const class_case_t& c, std::size_t count)
{
    // The bytes come from the table and not from a written node, which gives the tests an expected
    // value independent of the camera's own writing. A count below the full number gives the
    // stream of a camera with fewer plugs.
    return testing::new_node_stream(id(c.clsid), testing::stored_plugs(c.plugs, count));
}

// Goes both ways: a new node must write the expected bytes, and a node read from those bytes must
// write them again.
TEST(CameraNodes, StoredBodyIsTheNodeBodyAlone)
{
    for (const class_case_t& c : classes()) {
        SCOPED_TRACE(c.ui_name);
        const std::string stored = fresh_stream(c, c.plugs.size());
        // Compared as hex text, so a mismatch shows up readably in the failure message.
        EXPECT_EQ(test_bytes::to_hex(testing::write_stream(make(c))), test_bytes::to_hex(stored));

        // read back unchanged, into the class of its id, every plug marked changed
        auto read = testing::read_stream(stored);
        ASSERT_TRUE(read);
        EXPECT_EQ(iface::query<iface::i_serializable_t>(read)->clsid(), id(c.clsid));
        EXPECT_EQ(read->plugs().size(), c.plugs.size());
        for (const auto& entry : read->plugs())
            EXPECT_TRUE(entry.second->is_changed());
        // Has to come before the update below, since the expected bytes describe a camera that was
        // never updated.
        EXPECT_EQ(test_bytes::to_hex(testing::write_stream(read)), test_bytes::to_hex(stored));

        // A node that was read gets its defaults as a new one does: after the first update each
        // plug has one connection.
        read->update(nullptr, false);
        for (const auto& entry : read->plugs())
            EXPECT_EQ(entry.second->connections().size(), 1u);
    }
}

// Streams written before the deprecated camera had a label hold plugs 0 to 5: the label plug is added,
// connected to an empty String, and is written with the node from then on.
TEST(CameraNodes, DeprecatedCameraWithoutLabelGainsIt)
{
    const class_case_t& deprecated = classes()[1];
    // The deprecated camera has seven plugs with the label last, at index 6. A count of 6
    // therefore stores plugs 0 to 5, and reading must bring the number back to 7.
    auto read = testing::read_stream(fresh_stream(deprecated, 6));
    ASSERT_TRUE(read);
    ASSERT_EQ(read->plugs().size(), 7u);
    const auto& label_plug = read->plugs().at(6);
    EXPECT_EQ(label_plug->name(), "label");
    EXPECT_EQ(label_plug->accepted_interfaces(), iface::guid_set{id(string_id)});
    // No update has run on this node, so the connection must have been made while reading.
    ASSERT_EQ(label_plug->connections().size(), 1u);
    std::string text = "x";
    iface::query<api::i_string_t>(*label_plug->connections().begin())->get_value(text);
    EXPECT_EQ(text, "");

    const std::string written = testing::write_stream(read);
    // The second stream already contains the label, so reading it must not add another: the count
    // stays 7 and the bytes repeat exactly.
    auto again = testing::read_stream(written);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->plugs().size(), 7u);
    EXPECT_EQ(test_bytes::to_hex(testing::write_stream(again)), test_bytes::to_hex(written));
}

} // namespace
} // namespace quorvel
