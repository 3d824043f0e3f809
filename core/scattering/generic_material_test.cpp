// GenericMaterial and NullDisplacement: the defaults a material connects, visibility and emission flags,
// the counts of older bodies, bodies without "visible" or thumbnails, and the thumbnail block with its
// bounds.
#include "core/scattering/generic_material.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "core/media/medium.h"
#include "core/renderer/renderer_testing.h"
#include "core/scattering/null_displacement.h"
#include "core/scattering/obj_scattering.h"
#include "core/scattering/scattering_testing.h"
#include "core/scene/scene_node_testing.h"
#include "core/values/bool.h"
#include "core/values/int.h"
#include "object_model/basic_serializer.h"
#include "object_model/test_bytes.h"

namespace {

using namespace scattering_testing;
using iface::iptr;
using iface::query;

// An area emission that emits, for the material's flags.
class emitting_imp_t final : public node_t<emitting_imp_t, i_surface_area_emission_t, api::i_surface_area_emission_t> {
public:
    using node_t::node_t;
    // The description sits in a function-local static, so it is built on the first call and the
    // same object is returned by later ones. It declares no plugs, so the node can be used as a
    // source without connecting anything to it.
    static const node_class_data_t& class_data()
    {
        static const node_class_data_t data(node_class_description_t{
            iface::guid_t::parse(std::string("{0E8B7F1C-5A43-4D2B-9C61-7F3A2B1D4E55}")),
            iface::make_class_info("TestEmission", answered_interfaces())});
        return data;
    }
    bool emits() const override { return true; }
    spectral_value_t& eval_emission(spectral_value_t& out, const surface_hit_t&, render_context_t&) const override
    {
        return out = spectral_value_t(1.0f);
    }
    // The power is the same 2.5 for any quadrature. InvisibleMaterialLetsPathsThroughAndNeverEmits
    // expects this number back from the material's emission_weight, so change the two together.
    float emitted_power(const wavelength_quadrature_t&) const override { return 2.5f; }
};

// The object type handed to create_node, which wraps the implementation above.
class emitting_t final : public node_object_t<emitting_imp_t> {
public:
    using emitting_imp_t = ::emitting_imp_t;
    using core_object_t::core_object_t;
};

// A failed creation is recorded and the function still returns its pointer; ASSERT_TRUE cannot be
// used here because it needs a function returning void.
iptr<api::i_node1_t> emitting_node()
{
    iptr<api::i_node1_t> node;
    EXPECT_TRUE(create_node<emitting_t>(nullptr, api::i_node1_t::iid, node.slot()));
    return node;
}

// The material is returned without an update. A test that needs the default sources connected
// calls update first, while material_plugs wants just the plug declarations.
iptr<api::i_node1_t> material()
{
    iptr<api::i_node1_t> node;
    EXPECT_TRUE(generic_material_t::create(nullptr, api::i_node1_t::iid, node.slot()));
    return node;
}

// The cast is to a reference, so a node of another class throws std::bad_cast instead of giving
// null. The node must not be null, and the reference is good only while the node lives.
generic_material_imp_t& imp_of(const iptr<api::i_node1_t>& node) { return dynamic_cast<generic_material_imp_t&>(*node); }

// Takes the first connection of the plug, which must have one: dereferencing begin() of an empty
// set is undefined. Tests therefore update the node or assert the connection count before calling
// it.
iptr<api::i_node1_t> source_of(const iptr<api::i_node1_t>& node, std::int32_t index)
{
    return *node->plugs().at(index)->connections().begin();
}

// Takes out the present source, if there is one, before connecting the new one. The assertions
// leave this helper only, not the calling test, and the node is not updated here, so the caller
// does that before looking at the result.
void replace_source(const iptr<api::i_node1_t>& node, std::int32_t index, const iptr<api::i_node1_t>& source)
{
    const iptr<api::i_plug1_t> plug = node->plugs().at(index);
    if (!plug->connections().empty()) {
        ASSERT_TRUE(node->disconnect(plug, *plug->connections().begin()));
    }
    ASSERT_TRUE(node->connect(plug, source));
}

TEST(GenericMaterial, FirstUpdateConnectsTheDefaults)
{
    auto node = material();
    EXPECT_EQ(node->plugs().size(), 6u);
    node->update(nullptr, false);
    struct case_t {
        std::int32_t index;
        const char* name;
        iface::guid_t source_class;
    };
    // Each index is the plug's position on the material; the name is checked against it, so
    // reordering the plugs fails here even when the default sources stay the same.
    const case_t cases[] = {{0, "scattering", api::clsids::ObjScattering},
                            {1, "displacement", clsids::NullDisplacement},
                            {2, "area_emission", clsids::NullEmission},
                            {3, "directional_emission", clsids::OmniEmission},
                            {4, "medium", clsids::VacuumMedium},
                            {5, "visible", api::clsids::Bool}};
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(node->plugs().at(c.index)->name(), c.name);
        // This must hold before source_of reads the first connection on the next line.
        ASSERT_EQ(node->plugs().at(c.index)->connections().size(), 1u);
        EXPECT_EQ(query<iface::i_serializable_t>(source_of(node, c.index))->clsid(), c.source_class);
    }
    const generic_material_imp_t& m = imp_of(node);
    // Exactly the visible bit is expected: neither of the default emission sources may raise
    // material_emits.
    EXPECT_EQ(m.material_flags(), material_visible);
    EXPECT_EQ(m.material_settings()->counts[0], 1);
    EXPECT_EQ(m.material_settings()->counts[1], 1);
    EXPECT_EQ(m.material_settings()->counts[2], 1);
    // These compare addresses, not just classes: the material must hold the interface of the very
    // node connected to the plug, not of a second instance.
    EXPECT_EQ(m.scattering(), query<i_surface_scattering_t>(source_of(node, 0)).get());
    EXPECT_EQ(m.displacement(), query<i_surface_displacement_t>(source_of(node, 1)).get());
    EXPECT_EQ(m.medium(), query<i_medium_t>(source_of(node, 4)).get());
    EXPECT_EQ(m.emission_weight(wavelength_quadrature_t{}), 0.0f);

    // the ObjScattering default scatters: three lobes, the first diffuse
    context_fixture_t f;
    const bsdf_t* bsdf = m.create_bsdf(ray_t{}, hit_with_tilt(0.0f), f.context);
    ASSERT_TRUE(bsdf);
    EXPECT_EQ(bsdf->matches(lobe_flags::all), 3);
    EXPECT_EQ(bsdf->flags, 9u);
}

TEST(GenericMaterial, InvisibleMaterialLetsPathsThroughAndNeverEmits)
{
    auto node = material();
    node->update(nullptr, false);
    // Emission is first shown to work on a visible material, so the zero flags further down are
    // due to the switch and not to a missing source.
    replace_source(node, generic_material_imp_t::area_emission_plug, emitting_node());
    node->update(nullptr, false);
    const generic_material_imp_t& m = imp_of(node);
    EXPECT_EQ(m.material_flags(), material_visible | material_emits);
    EXPECT_EQ(m.emission_weight(wavelength_quadrature_t{}), 2.5f);

    query<api::i_bool_t>(source_of(node, generic_material_imp_t::visible_plug))->set_value(false);
    node->update(nullptr, false);
    // The emitting source is still connected at this point. Switching visibility off clears
    // material_emits along with material_visible.
    EXPECT_EQ(m.material_flags(), 0u);
    context_fixture_t f;
    const bsdf_t* bsdf = m.create_bsdf(ray_t{}, hit_with_tilt(0.0f), f.context);
    ASSERT_TRUE(bsdf);
    EXPECT_EQ(bsdf->flags, 66u);
    EXPECT_TRUE(bsdf->label.is_null());
    const vector4_t wo = direction_at(0.3f, 0.2f);
    bsdf_sample_t s;
    std::uint32_t flags;
    label_t label;
    const spectral_value_t w = bsdf->sample(wo, s, {{0.5f, 0.5f}}, 0.5f, lobe_flags::all, flags, label, f.context);
    // With a tolerance of zero, each lane must be exactly 1: light passes without any loss.
    expect_lanes_near(w, spectral_value_t(1.0f), 0.0f, "transmittance");
    // The sampled direction has the opposite z of wo, so the path goes on through the surface to
    // its other side.
    EXPECT_NEAR(s.direction.z, -wo.z, 1e-6f);
}

TEST(GenericMaterial, ADisconnectedScatteringSourceGetsAFreshDefault)
{
    auto node = material();
    node->update(nullptr, false);
    // Holding this pointer keeps the old source alive after the disconnect. Otherwise the new
    // default could be allocated at the same address and the comparison of second with first would
    // prove nothing.
    const iptr<api::i_node1_t> first = source_of(node, 0);
    ASSERT_TRUE(node->disconnect(node->plugs().at(0), first));
    node->update(nullptr, false);
    ASSERT_EQ(node->plugs().at(0)->connections().size(), 1u);
    const iptr<api::i_node1_t> second = source_of(node, 0);
    EXPECT_NE(second, first);
    EXPECT_EQ(query<iface::i_serializable_t>(second)->clsid(), api::clsids::ObjScattering);
    // The material's cached pointer must follow the replacement; a pointer still aimed at the old
    // source would go unnoticed while first keeps that source alive.
    EXPECT_EQ(imp_of(node).scattering(), query<i_surface_scattering_t>(second).get());
}

// Gives the first count plugs of a material as they are stored. A count of 5 drops plug 5,
// "visible", and 6 keeps them all. A larger count would pad the list with default-constructed
// entries.
std::vector<stored_plug_t> material_plugs(std::size_t count)
{
    // The list comes from a live material, so the expected streams follow the plugs the class
    // itself declares.
    std::vector<stored_plug_t> plugs = stored_plugs_of(material());
    plugs.resize(count);
    return plugs;
}

TEST(GenericMaterial, OlderBodiesReadWithoutThumbnailsAndGainTheVisiblePlug)
{
    // version 1.0.1: no thumbnail block, and plugs 0 to 4 only
    auto read = scene_testing::read_stream(stored_node(api::clsids::GenericMaterial, material_plugs(5), 0x10001));
    ASSERT_TRUE(read);
    // Five plugs were stored and six come back, so reading adds the missing one instead of taking
    // the stored list as complete.
    ASSERT_EQ(read->plugs().size(), 6u);
    EXPECT_EQ(read->plugs().at(5)->name(), "visible");
    read->update(nullptr, false);
    // Starts as false, so the check below passes only if get_value really writes true.
    bool visible = false;
    query<api::i_bool_t>(source_of(read, 5))->get_value(visible);
    EXPECT_TRUE(visible);
    EXPECT_EQ(imp_of(read).material_flags(), material_visible);
    EXPECT_TRUE(imp_of(read).thumbnails().empty());
    // the displacement plug accepts displacements, whatever the stream said
    EXPECT_EQ(read->plugs().at(1)->accepted_interfaces(), iface::guid_set{iids::i_surface_displacement_t});
}

TEST(GenericMaterial, CountPlugsOfOlderBodiesSetPowersOfTwo)
{
    std::vector<stored_plug_t> plugs = material_plugs(6);
    plugs.push_back({6, "count0", iids::i_int_t});
    // Plug 7 is left out on purpose: counts[1] has no plug behind it and must stay 1 throughout,
    // while the plugs on either side still reach their own entries.
    plugs.push_back({8, "count2", iids::i_int_t});
    plugs.push_back({9, "number", iids::i_float_t});
    // The final argument is the thumbnail block that a body of version 0x10002 carries, here just
    // a count of zero.
    auto read = scene_testing::read_stream(stored_node(api::clsids::GenericMaterial, plugs, 0x10002, le32(0)));
    ASSERT_TRUE(read);
    read->update(nullptr, false);
    // The reference is bound once and read again after each update, so the loop below relies on
    // update changing the settings in place.
    const material_settings_t& settings = *imp_of(read).material_settings();
    // the defaults: Integer 0, so 2^0
    EXPECT_EQ(settings.counts[0], 1);
    EXPECT_EQ(settings.counts[2], 1);
    struct case_t {
        std::int32_t value, count0, count2;
    };
    // A value n gives 2^n with n held to a range: 3 gives 8 for both, 20 is cut to 10 for count0
    // (1024) and to 8 for count2 (256), and -4 is raised to 0, giving 1. The value 10 is the upper
    // limit of count0 itself but is still cut for count2.
    for (const case_t& c : {case_t{3, 8, 8}, {20, 1024, 256}, {-4, 1, 1}, {10, 1024, 256}}) {
        query<api::i_int_t>(source_of(read, 6))->set_value(c.value);
        query<api::i_int_t>(source_of(read, 8))->set_value(c.value);
        read->update(nullptr, false);
        EXPECT_EQ(settings.counts[0], c.count0) << c.value;
        EXPECT_EQ(settings.counts[1], 1) << c.value;
        EXPECT_EQ(settings.counts[2], c.count2) << c.value;
    }
}

// Copies the floats as they lie in memory, in the byte order of the host, so six values become 24
// bytes.
std::string float_bytes(const std::vector<float>& values)
{
    return std::string(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(float));
}

TEST(GenericMaterial, ThumbnailsAreWrittenAfterTheNodeBodyAndReadBack)
{
    auto node = material();
    // Without thumbnails the block is still written, as a count of zero after the node body.
    const std::string empty = scene_testing::write_stream(node);
    EXPECT_EQ(test_bytes::to_hex(empty),
              test_bytes::to_hex(stored_node(api::clsids::GenericMaterial, material_plugs(6), 0x10002, le32(0))));

    const std::vector<float> pixels{0.1f, 0.2f, 0.3f, 1.0f, 2.0f, 3.0f};
    // The array deleter is needed because the memory comes from new[]; a shared_ptr<float> would
    // otherwise release it with plain delete.
    std::shared_ptr<float> buffer(new float[6], std::default_delete<float[]>());
    std::copy(pixels.begin(), pixels.end(), buffer.get());
    imp_of(node).set_thumbnails({thumbnail_t{2, 1, buffer}});
    const std::string written = scene_testing::write_stream(node);
    // The layout is a count, then for each thumbnail eight zero bytes, the width, the height and
    // three floats per pixel. Here that makes 4 + 8 + 4 + 4 + 24 = 44 bytes.
    const std::string block = le32(1) + std::string(8, '\0') + le32(2) + le32(1) + float_bytes(pixels);
    EXPECT_EQ(test_bytes::to_hex(written),
              test_bytes::to_hex(stored_node(api::clsids::GenericMaterial, material_plugs(6), 0x10002, block)));

    auto read = scene_testing::read_stream(written);
    ASSERT_TRUE(read);
    const std::vector<thumbnail_t>& thumbnails = imp_of(read).thumbnails();
    ASSERT_EQ(thumbnails.size(), 1u);
    EXPECT_EQ(thumbnails[0].width, 2);
    EXPECT_EQ(thumbnails[0].height, 1);
    // Pixels that have been read must start on a 16-byte boundary, whatever the alignment of the
    // buffer that was written.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(thumbnails[0].pixels.get()) % 16, 0u);
    EXPECT_EQ(std::vector<float>(thumbnails[0].pixels.get(), thumbnails[0].pixels.get() + 6), pixels);
    // Writing the copy again must give the same bytes, so nothing is lost or reordered on the way
    // through memory.
    EXPECT_EQ(test_bytes::to_hex(scene_testing::write_stream(read)), test_bytes::to_hex(written));
}

TEST(GenericMaterial, AbsurdThumbnailBlocksAreRefusedBeforeAllocatingAndLoseNothing)
{
    // Makes only the 16-byte header of a thumbnail. Each case appends as many pixel bytes as it
    // wants the stream to hold.
    const auto thumbnail = [](std::int32_t w, std::int32_t h) {
        return std::string(8, '\0') + le32(static_cast<std::uint32_t>(w)) + le32(static_cast<std::uint32_t>(h));
    };
    struct case_t {
        const char* name;
        std::string block;
    };
    // The size cases fail for different reasons: 4096 by 4096 is 16,777,216 pixels, too many in
    // total, while 2048 by 2048 needs 50,331,648 bytes of which the stream holds 12. In the last
    // case the first thumbnail is complete, so it shows that a partly read list is dropped as a
    // whole.
    const case_t cases[] = {
        {"negative count", le32(static_cast<std::uint32_t>(-1))},
        {"too many thumbnails", le32(65)},
        {"a side beyond the bound", le32(1) + thumbnail(5000, 1)},
        {"a negative side", le32(1) + thumbnail(4, -4)},
        {"too many pixels", le32(1) + thumbnail(4096, 4096)},
        {"pixels the stream does not hold", le32(1) + thumbnail(2048, 2048) + std::string(12, '\0')},
        {"a second thumbnail cut short", le32(2) + thumbnail(1, 1) + std::string(12, '\0') + thumbnail(1, 1)},
    };
    auto node = material();
    // One pixel with recognisable values stands for the state that each failed read must leave
    // alone.
    std::shared_ptr<float> kept(new float[3]{7.0f, 8.0f, 9.0f}, std::default_delete<float[]>());
    imp_of(node).set_thumbnails({thumbnail_t{1, 1, kept}});
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a reader of its own, since a refused block leaves its stream part of the
        // way through.
        auto reader = iface::make_reader(test_bytes::stream_of(c.block), iface::make_basic_factory(), 0x10204);
        // read_fields is called on the existing material rather than through read_stream, which
        // would build a new node with no earlier thumbnails to lose.
        EXPECT_ANY_THROW(imp_of(node).read_fields(reader, 0x10002));
        ASSERT_EQ(imp_of(node).thumbnails().size(), 1u);
        // The shared pointers are compared, so the original buffer itself must still be in place,
        // not a copy with equal values.
        EXPECT_EQ(imp_of(node).thumbnails()[0].pixels, kept);
    }
    // the message names what was wrong
    auto reader = iface::make_reader(test_bytes::stream_of(le32(65)), iface::make_basic_factory(), 0x10204);
    // The exception is caught by hand because its text is examined; the ADD_FAILURE after the call
    // reports the case where nothing is thrown.
    try {
        imp_of(node).read_fields(reader, 0x10002);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("thumbnail count 65"), std::string::npos) << e.what();
    }
}

// With the engine core running, the material's thumbnails live in its preview manager: a stored one is
// answered at once, a new size is path traced, changes render again after the edit, and all are written back.
TEST(GenericMaterial, ThumbnailsGoThroughThePreviewManager)
{
    // What the callback reaches is declared before the engine core, whose preview manager calls it until the
    // core is closed: a case that ends early leaves a thumbnail rendering.
    std::mutex lock;
    std::vector<std::pair<std::int32_t, float>> calls; // width, first value
    // Copies out two numbers under the lock instead of keeping the pointers, since the call can
    // come from a rendering thread while the test reads the list.
    const preview_callback_t record = [&](const std::int32_t* size, const float* p) {
        std::lock_guard<std::mutex> hold(lock);
        calls.emplace_back(size[0], p[0]);
    };

    renderer_testing::public_entry_t entry;
    const std::vector<float> pixels{0.1f, 0.2f, 0.3f, 1.0f, 2.0f, 3.0f};
    const std::string block = le32(1) + std::string(8, '\0') + le32(2) + le32(1) + float_bytes(pixels);
    const std::string stored = stored_node(api::clsids::GenericMaterial, material_plugs(6), 0x10002, block);
    auto node = scene_testing::read_stream(stored);
    ASSERT_TRUE(node);
    const iptr<api::i_image_preview_t> preview = query<api::i_image_preview_t>(node);
    ASSERT_TRUE(preview);
    const std::int32_t stored_size[2] = {2, 1};
    preview->request_preview(stored_size, record);
    {
        // The lock is held for this block only. Keeping it during the waits below would block the
        // callback they are waiting for.
        std::lock_guard<std::mutex> hold(lock);
        ASSERT_EQ(calls.size(), 1u) << "a stored size is answered at once";
        EXPECT_EQ(calls[0].second, 0.1f);
    }

    // Polls until the count is reached or 60 seconds have passed. The final comparison is for
    // equality, so both a timeout and one thumbnail too many give false.
    const auto wait_for_sizes = [&](std::size_t count) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (imp_of(node).thumbnails().size() < count && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return imp_of(node).thumbnails().size() == count;
    };
    // a pass's picture is handed over once the manager has stored it and let go of its locks, so the last one
    // may come a moment after the size is stored
    const auto calls_after = [&](std::size_t count) {
        // Returns the number of calls seen, not a success flag: on a timeout the caller's
        // comparison shows how many arrived, and any surplus fails as well.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            {
                // The inner braces release the lock before the sleep, so the callback can get in
                // between two looks.
                std::lock_guard<std::mutex> hold(lock);
                if (calls.size() >= count || std::chrono::steady_clock::now() >= end)
                    return calls.size();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    };
    const std::int32_t new_size[2] = {8, 8};
    const std::uint32_t id = preview->request_preview(new_size, record);
    ASSERT_TRUE(wait_for_sizes(2));
    // One call answered the stored size, and passes 1, 5, 10, 15, 20, 25, 30, 35 and 40 make nine
    // more, ten in all.
    EXPECT_EQ(calls_after(1u + 9u), 1u + 9u) << "deliveries after passes 1, 5, 10 ... 40";
    auto copy = scene_testing::read_stream(scene_testing::write_stream(node));
    ASSERT_TRUE(copy);
    const std::vector<thumbnail_t> copied = imp_of(copy).thumbnails();
    ASSERT_EQ(copied.size(), 2u) << "both thumbnails are stored";
    EXPECT_EQ(std::make_pair(copied[0].width, copied[0].height), std::make_pair(2, 1));
    EXPECT_EQ(std::make_pair(copied[1].width, copied[1].height), std::make_pair(8, 8));
    EXPECT_EQ(copied[0].pixels.get()[2], 0.3f);

    // a change inside an edit makes the rendered size pending, and it renders again after the edit
    {
        edit_bracket_t edit;
        node->invalidate();
        // Both sizes disappear from the list during the edit, the one that came from the stream as
        // well as the rendered one.
        EXPECT_EQ(imp_of(node).thumbnails().size(), 0u);
    }
    // The count of two means that the 2 by 1 size has come back too, although its first picture
    // was read and not rendered.
    ASSERT_TRUE(wait_for_sizes(2));
    preview->cancel_preview(id);

    // a bad block read into another material changes nothing of this one's
    const std::string bad = stored_node(api::clsids::GenericMaterial, material_plugs(6), 0x10002, le32(65));
    EXPECT_THROW(scene_testing::read_stream(bad), std::exception);
    EXPECT_EQ(imp_of(node).thumbnails().size(), 2u);
}

TEST(NullDisplacement, ChangesNothingHasNoPlugsAndStoresTheNodeBody)
{
    iptr<api::i_node1_t> node;
    ASSERT_TRUE(null_displacement_t::create(nullptr, api::i_node1_t::iid, node.slot()));
    EXPECT_TRUE(node->plugs().empty());
    // The complete set is compared, so an interface that is added to or dropped from the node
    // fails here.
    const iface::guid_set listed{api::iids::i_node1_t, api::iids::i_surface_displacement_t,
                                 iids::i_surface_displacement_t, iface::i_serializable_t::iid};
    EXPECT_EQ(node->supported_interfaces(), listed);
    EXPECT_EQ(iface::any_map_get<std::string>(null_displacement_imp_t::class_data().class_info(), "class_name"),
              "NullDisplacement");

    surface_hit_t hit = hit_with_tilt(0.3f);
    const surface_hit_t before = hit;
    context_fixture_t f;
    query<i_surface_displacement_t>(node)->displace(hit, f.context, {});
    // A byte comparison covers the whole hit, including fields that this test does not name.
    EXPECT_EQ(std::memcmp(&hit, &before, sizeof hit), 0);

    iptr<api::i_material_t> unanswered;
    // A query for an interface the node does not answer returns false and leaves the output
    // pointer empty.
    EXPECT_FALSE(node->query_interface(api::iids::i_material_t, unanswered.slot()));
    EXPECT_FALSE(unanswered);

    const std::string written = scene_testing::write_stream(node);
    EXPECT_EQ(test_bytes::to_hex(written), test_bytes::to_hex(stored_node(clsids::NullDisplacement, {})));
    auto read = scene_testing::read_stream(written);
    ASSERT_TRUE(read);
    EXPECT_EQ(query<iface::i_serializable_t>(read)->clsid(), clsids::NullDisplacement);
    EXPECT_TRUE(read->plugs().empty());
}

} // namespace
