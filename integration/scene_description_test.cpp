// The scene-description family as its producers and readers meet it: byte-exact bodies, round trips
// through a chained registry, interface answers, content order and hostile streams.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <set>
#include <sstream>

#include "integration/scene_description.h"
#include "object_model/basic_serializer.h"
#include "object_model/streams.h"
#include "object_model/test_bytes.h"

namespace {

using namespace QuorvelIntegration;
using iface::iptr;
using iface::query;
using test_bytes::hex;
using test_bytes::to_hex;

// --- byte helpers

std::string u32(std::uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }
// Takes the bytes in the machine's own order. The bodies spelled in hex, with 1.0 as 00 00 80 3F,
// therefore match on a little-endian machine.
std::string f32(float v) { return std::string(reinterpret_cast<const char*>(&v), 4); }
std::string floats(std::initializer_list<float> values)
{
    std::string bytes;
    for (float v : values)
        bytes += f32(v);
    return bytes;
}
// A string is stored as its byte count and then its bytes, without a terminator: "brick" takes 4 +
// 5 = 9 bytes.
std::string text(const std::string& s) { return u32(std::uint32_t(s.size())) + s; }
// A null reference is a single zero word, so a run of unset references shows up in the expected
// bodies as plain zero bytes.
const std::string null_reference = u32(0);
const std::string empty_model_part = hex("00 00 01 00 00 00 00 00");
// The record that precedes the body of an object met for the first time: the tag 2, the object's
// index and the 16 bytes of its class id, 24 bytes together.
std::string new_object(std::uint32_t index, const guid_t& clsid)
{
    return u32(2) + u32(index) + std::string(reinterpret_cast<const char*>(clsid.data), 16);
}

// The basic registry comes first and the family's second, so the tests look classes up through a
// chain as well as in the family's registry alone.
iptr<iface::i_object_factory_t> chained_registry()
{
    iptr<iface::i_object_factory_t> chain;
    iface::multi_object_factory_t::create(nullptr, {iface::make_basic_factory(), make_integration_factory()},
                                          iface::i_object_factory_t::iid, chain.slot());
    return chain;
}

// Calls serialize directly, so the result has no record in front of it, though objects it refers
// to still bring theirs. The writer is a temporary and is let go at the end of its statement,
// before the bytes are taken from the stream.
std::string body_of(const iptr<iface::i_serializable_t>& object)
{
    auto bytes = std::make_shared<std::stringstream>();
    object->serialize(iface::make_writer(bytes, 0x10000));
    return bytes->str();
}

// Goes through write_object, so the root's 24-byte record precedes its body. This is the form that
// read_stream takes back.
std::string stream_of(const iptr<iface::i_unknown_t>& root)
{
    auto bytes = std::make_shared<std::stringstream>();
    iface::make_writer(bytes, 0x10000)->write_object(query<iface::i_serializable_t>(root));
    return bytes->str();
}

iptr<iface::i_serializable_t> read_stream(const std::string& bytes)
{
    auto reader = iface::make_reader(test_bytes::stream_of(bytes), chained_registry(), 0x10000);
    iptr<iface::i_serializable_t> root;
    reader->read_object(root);
    return root;
}

// Reads `body` into a new object of the class; the stream must end exactly where the body does.
template <class Class>
iptr<iface::i_serializable_t> read_body(const std::string& body)
{
    // The marker shows where reading stopped. Bytes left over would come before END and bytes read
    // too many would eat into it, so either mistake changes the text compared below.
    auto stream = test_bytes::stream_of(body + "END");
    auto object = make<Class, iface::i_serializable_t>();
    object->deserialize(iface::make_reader(stream, chained_registry(), 0x10000));
    char rest[4] = {};
    // Four bytes are asked for although three should remain: exactly "END" then also proves that
    // nothing else is left.
    stream->read(rest, 4);
    EXPECT_EQ(std::string(rest, std::size_t(stream->gcount())), "END") << "the body was not read to its end";
    return object;
}

// Objects that answer a family interface but cannot be written.
struct unserializable_texture_t final : iface::listed_object_t<i_texture_t> {};
// Implements the property accessors its interface requires but not i_serializable_t, so a group
// accepts it as a child and the write is what fails.
struct unserializable_child_t final : iface::listed_object_t<i_model_object_t> {
    iface::any_map& properties() override { return map; }
    const iface::any_map& properties() const override { return map; }
    iface::any_map map;
};

// --- bodies, byte for byte

TEST(SceneDescriptionBodies, NewObjectsWriteTheirDefaults)
{
    // The expected bytes are written out by hand rather than produced by the classes, so a change
    // of field order, width or default fails here even if reading and writing still agree with
    // each other. Streams that already exist depend on these bytes.
    const struct {
        const char* name;
        std::function<iptr<iface::i_serializable_t>()> make_object;
        std::string body;
    } cases[] = {
        {"UVMapping", make<uv_mapping_t, iface::i_serializable_t>,
         hex("00 00 01 00 00 00 00 00 00 00 00 00 00 00 80 3F 00 00 80 3F 00 00 00 00 00 00 00 00")},
        {"ImageTexture", make<image_texture_t, iface::i_serializable_t>,
         hex("00 00 01 00 00 00 00 00 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00")},
        {"TriangleMesh", make<triangle_mesh_t, iface::i_serializable_t>,
         u32(0x10000) + empty_model_part + u32(0x10000) + u32(0) + u32(0) + u32(0) + u32(0) + u32(0)},
        {"BasicMaterial", make<basic_material_t, iface::i_serializable_t>,
         u32(0x10001) + text("no-name") + floats({0.8f, 0.8f, 0.8f, 0, 0, 0, 1, 1, 1, 1, 1}) +
             std::string(7 * 4, '\0') + floats({1, 1})},
        {"Transform", make<matrix_transform_t, iface::i_serializable_t>,
         u32(0x10000) + u32(0x10000) + empty_model_part + u32(0) +
             floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})},
        {"Scene", make<scene_t, iface::i_serializable_t>,
         u32(0x10000) + u32(0x10000) + u32(0x10000) + empty_model_part + u32(0) +
             floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}) + null_reference},
        {"Instance", make<instance_t, iface::i_serializable_t>, u32(0x10000) + empty_model_part + null_reference + u32(0)},
        {"OrthographicCamera", make<orthographic_camera_t, iface::i_serializable_t>,
         u32(0x10000) + empty_model_part + u32(0x10000) + std::string(16, '\0') + text("") +
             floats({-1, 1, -1, 1, -1, 1})},
        {"PinholeCamera", make<pinhole_camera_t, iface::i_serializable_t>,
         u32(0x10001) + empty_model_part + u32(0x10000) + std::string(16, '\0') + text("") + floats({45, 1, 0, 1}) +
             u32(0) + floats({1, 0, 0})},
        {"SunSkyEnvironment", make<sun_sky_environment_t, iface::i_serializable_t>,
         u32(0x10000) + u32(0x10000) + empty_model_part +
             floats({1, 1, 1, 0, 1, 0, 1.9f, 1, 1, 1, 1, 1, 1, 180, 0.3f})},
        {"HDRIEnvironment", make<hdri_environment_t, iface::i_serializable_t>,
         u32(0x10000) + u32(0x10000) + empty_model_part + null_reference},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string body = body_of(c.make_object());
        // Comparing hex text makes a mismatch readable in the failure message, where raw bytes
        // would not be.
        EXPECT_EQ(to_hex(body), to_hex(c.body));
    }
    // Seven words: the version, two for the translation, two for the scale, then the rotation and
    // the reserved word.
    EXPECT_EQ(body_of(make<uv_mapping_t, iface::i_serializable_t>()).size(), 28u);
    // 95 = 4 for the version, 11 for "no-name" with its count, 44 for eleven floats, 28 zero bytes
    // for the unset references and 8 for the two amounts.
    EXPECT_EQ(body_of(make<basic_material_t, iface::i_serializable_t>()).size(), 95u);
    // 36 = 4 for the version, 8 for the model part, 4 for the geometry part's version and 20 for
    // five empty counts.
    EXPECT_EQ(body_of(make<triangle_mesh_t, iface::i_serializable_t>()).size(), 36u);
}

TEST(SceneDescriptionBodies, AnEmptySceneIsA116ByteStream)
{
    // 116 = the 24-byte record plus a body of 92. That body holds three version words (12), the
    // model part (8), the child count (4), sixteen matrix floats (64) and the null camera (4).
    const std::string stream = stream_of(iptr<iface::i_unknown_t>(make<scene_t>()));
    ASSERT_EQ(stream.size(), 116u);
    EXPECT_EQ(stream.substr(0, 24), new_object(0, scene_t::class_guid));
    EXPECT_EQ(stream.substr(24), body_of(make<scene_t, iface::i_serializable_t>()));
}

TEST(SceneDescriptionBodies, AFilledMeshWritesEachArrayWithItsCount)
{
    // The arrays follow in the order material indices, positions, normals, uvs, indices. Each
    // count gives elements, not floats: two positions are stored as 2 and then six floats. The
    // normals are left unset, and their count of 0 is written all the same, because the reader
    // finds each array by its place.
    auto mesh = make<triangle_mesh_t>();
    mesh->positions() = {{1, 2, 3}, {4, 5, 6}};
    mesh->uvs() = {{0.5f, 0.25f}, {1, 0}};
    mesh->indices() = {0, 1, 1};
    query<i_geometry_t>(mesh)->material_indices() = {7};
    EXPECT_EQ(to_hex(body_of(query<iface::i_serializable_t>(mesh))),
              to_hex(u32(0x10000) + empty_model_part + u32(0x10000) + u32(1) + u32(7) + u32(2) +
                     floats({1, 2, 3, 4, 5, 6}) + u32(0) + u32(2) + floats({0.5f, 0.25f, 1, 0}) + u32(3) + u32(0) +
                     u32(1) + u32(1)));
}

// --- older bodies

TEST(SceneDescriptionBodies, AnOlderMaterialBodyReadsWithBothAmountsOne)
{
    // This is the current layout without the last two floats, under the version word 0x00010000.
    // read_body also checks that the reader does not go looking for those floats in the bytes
    // behind the body.
    const std::string old_body = u32(0x10000) + text("brick") + floats({0.5f, 0.25f, 0.125f, 0, 0, 0, 1, 1, 1, 0.5f, 8}) +
                                 std::string(7 * 4, '\0');
    auto material = query<i_basic_material_t>(read_body<basic_material_t>(old_body));
    ASSERT_TRUE(material);
    EXPECT_EQ(query<i_material_t>(material)->name(), "brick");
    EXPECT_EQ(material->diffuse_color(), (float3{0.5f, 0.25f, 0.125f}));
    EXPECT_EQ(material->opaqueness(), 0.5f);
    EXPECT_EQ(material->shininess(), 8.0f);
    EXPECT_EQ(material->bump_amount(), 1.0f);
    EXPECT_EQ(material->normal_amount(), 1.0f);
    // written again it is the current body, amounts included
    const std::string again = body_of(query<iface::i_serializable_t>(material));
    // The name is the only part whose size differs from the default material: "brick" has 5 bytes
    // where "no-name" has 7, giving 93.
    EXPECT_EQ(again.size(), 95u - 7u + 5u);
    EXPECT_EQ(again.substr(0, 4), u32(0x10001));
    EXPECT_EQ(again.substr(again.size() - 8), floats({1, 1}));
}

TEST(SceneDescriptionBodies, AnOlderPinholeBodyKeepsItsExtrasAndAnyAutoFocusWordIsTrue)
{
    // The older camera body stops right after the auto-focus word. That word is 7 here, to show
    // that the reader tests for non-zero and not for 1.
    const std::string old_body = u32(0x10000) + empty_model_part + u32(0x10000) + std::string(16, '\x11') +
                                 text("Top") + floats({30, 1.5f, 0.1f, 4}) + u32(7);
    auto camera = query<i_pinhole_camera_t>(read_body<pinhole_camera_t>(old_body));
    ASSERT_TRUE(camera);
    EXPECT_EQ(camera->fov(), 30.0f);
    EXPECT_TRUE(camera->auto_focus());
    EXPECT_EQ(camera->extra_value(), 1.0f);
    EXPECT_EQ(camera->extra_pair(), (float2{0, 0}));
    EXPECT_EQ(query<i_camera_t>(camera)->name(), "Top");
    const std::string again = body_of(query<iface::i_serializable_t>(camera));
    EXPECT_EQ(again.substr(0, 4), u32(0x10001));
    // The last 16 bytes are the auto-focus word and the three extra floats. The 7 that was read is
    // written back as 1, so rewriting an older body does not reproduce it byte for byte.
    EXPECT_EQ(again.substr(again.size() - 16), u32(1) + floats({1, 0, 0}));
}

// --- round trips

// A non-default object of every class; written, read through the chained registry and written again it
// gives the same bytes. Groups hold one child each, since children are written in address order.
iptr<iface::i_unknown_t> filled(const guid_t& clsid)
{
    auto mapping = make<uv_mapping_t>();
    mapping->translation() = {0.5f, -2};
    mapping->scale() = {3, 4};
    mapping->rotation() = 30;
    mapping->reserved() = 9;
    auto texture = make<image_texture_t>();
    // The accented letter takes two bytes in UTF-8, so the stored count has to be a byte count; a
    // count of characters would cut the name short by one byte.
    texture->file_name() = "textures/wood \xC3\xA9.png";
    texture->channel_mode() = 2;
    texture->reserved_1() = 5;
    texture->reserved_2() = 6;
    texture->mapping() = query<i_2d_mapping_t>(mapping);
    auto material = make<basic_material_t>();
    query<i_material_t>(material)->name() = "wood";
    material->diffuse_color() = {0.1f, 0.2f, 0.3f};
    material->specular_color() = {0.4f, 0.5f, 0.6f};
    material->opaqueness() = 0.75f;
    material->diffuse_texture() = query<i_texture_t>(texture);
    // The same texture sits in two places of one material, so the stream needs a reference back to
    // an object already written and not just new-object records.
    material->bump_texture() = query<i_texture_t>(texture);
    material->bump_amount() = 0.25f;
    material->normal_amount() = 2;
    auto mesh = make<triangle_mesh_t>();
    mesh->positions() = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh->normals() = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    mesh->uvs() = {{0, 0}, {1, 0}, {0, 1}};
    mesh->indices() = {0, 1, 2};
    query<i_geometry_t>(mesh)->material_indices() = {0};
    query<i_model_object_t>(mesh)->properties()["layer"] = std::string("walls");
    auto instance = make<instance_t>();
    instance->geometry() = query<i_geometry_t>(mesh);
    // The empty second entry has to survive the trip: dropping it would move the later entries,
    // and triangles choose their material by position.
    instance->materials() = {query<i_material_t>(material), nullptr};
    auto pinhole = make<pinhole_camera_t>();
    pinhole->fov() = 50;
    pinhole->aspect_ratio() = 1.5f;
    pinhole->lens_radius() = 0.01f;
    pinhole->focal_distance() = 3;
    pinhole->extra_value() = 4;
    pinhole->extra_pair() = {5, 6};
    query<i_camera_t>(pinhole)->id().fill(0xAB);
    query<i_camera_t>(pinhole)->name() = "Perspective";
    auto orthographic = make<orthographic_camera_t>();
    orthographic->left() = -3;
    orthographic->far_plane() = 100;
    query<i_camera_t>(orthographic)->name() = "Top";
    auto transform = make<matrix_transform_t>();
    transform->matrix() = look_at_matrix({0, 0, 5}, {0, 0, 0}, {0, 1, 0});
    query<i_group_t>(transform)->children().insert(query<i_model_object_t>(pinhole));
    auto scene = make<scene_t>();
    query<i_matrix_transform_t>(scene)->matrix()[5] = 2;
    query<i_group_t>(scene)->children().insert(query<i_model_object_t>(transform));
    // The camera is already in the tree under the transform, which is written before this field.
    // It is therefore stored here as a reference back, and the reader has to resolve it to the
    // same object.
    scene->camera() = query<i_camera_t>(pinhole);
    auto sun_sky = make<sun_sky_environment_t>();
    sun_sky->turbidity() = 3;
    sun_sky->sun_direction() = {0, 0.5f, 0.5f};
    auto hdri = make<hdri_environment_t>();
    hdri->texture() = query<i_texture_t>(texture);

    // A class added to the family needs an object here. For an id without one the function returns
    // nullptr, and the round-trip test below passes over such an id silently.
    const std::pair<guid_t, iptr<iface::i_unknown_t>> all[] = {
        {uv_mapping_t::class_guid, iface::identity(mapping)},
        {image_texture_t::class_guid, iface::identity(texture)},
        {basic_material_t::class_guid, iface::identity(material)},
        {triangle_mesh_t::class_guid, iface::identity(mesh)},
        {instance_t::class_guid, iface::identity(instance)},
        {pinhole_camera_t::class_guid, iface::identity(pinhole)},
        {orthographic_camera_t::class_guid, iface::identity(orthographic)},
        {matrix_transform_t::class_guid, iface::identity(transform)},
        {scene_t::class_guid, iface::identity(scene)},
        {sun_sky_environment_t::class_guid, iface::identity(sun_sky)},
        {hdri_environment_t::class_guid, iface::identity(hdri)},
    };
    // Everything is built anew for each call, so tests do not share objects. The returned pointer
    // keeps its object and what that refers to alive, and the rest goes when the function returns.
    for (const auto& [id, object] : all)
        if (id == clsid)
            return object;
    return nullptr;
}

TEST(SceneDescriptionRoundTrip, EveryClassComesBackThroughTheChainedRegistry)
{
    auto registry = make_integration_factory();
    ASSERT_TRUE(registry);
    for (const guid_t& clsid : registry->classes()) {
        auto original = filled(clsid);
        if (!original)
            continue; // the object model's own classes, which every basic registry holds
        SCOPED_TRACE(any_map_get<std::string>(registry->class_info(clsid), "class_name"));
        const std::string first = stream_of(original);
        auto read = read_stream(first);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->clsid(), clsid);
        // A different identity proves that a new object was read and the original was not simply
        // handed back.
        EXPECT_NE(iface::identity(read), original);
        // Writing the copy again and comparing the bytes covers every stored field at once,
        // without naming them one by one. A field that is never written would go unnoticed here;
        // the byte-exact tests above cover that side.
        EXPECT_EQ(to_hex(stream_of(iface::identity(read))), to_hex(first));
    }
}

TEST(SceneDescriptionRoundTrip, SharedObjectsAreWrittenOnceAndStaySharedAfterReading)
{
    auto texture = make<image_texture_t, i_texture_t>();
    auto first = make<basic_material_t>(), second = make<basic_material_t>();
    first->diffuse_texture() = texture;
    second->specular_texture() = texture;
    query<i_material_t>(second)->name() = "second";
    auto instance = make<instance_t>();
    // The first material appears twice and the texture is used by both materials through different
    // fields, so sharing is tested within one list as well as across objects.
    instance->materials() = {query<i_material_t>(first), query<i_material_t>(second), query<i_material_t>(first)};

    const std::string stream = stream_of(iface::identity(instance));
    // the texture body appears once: one new-object record of its class
    const std::string record = std::string(reinterpret_cast<const char*>(image_texture_t::class_guid.data), 16);
    // The first and the last place of the class id in the stream are the same, so the texture's
    // record occurs once although two materials use it.
    EXPECT_EQ(stream.find(record), stream.rfind(record));

    auto read = query<i_instance_t>(read_stream(stream));
    ASSERT_EQ(read->materials().size(), 3u);
    // Equal pointers, not just equal content: a change made through entry 0 must also show in
    // entry 2, as it did before writing.
    EXPECT_EQ(read->materials()[0], read->materials()[2]);
    auto a = query<i_basic_material_t>(read->materials()[0]), b = query<i_basic_material_t>(read->materials()[1]);
    ASSERT_TRUE(a->diffuse_texture());
    EXPECT_EQ(a->diffuse_texture(), b->specular_texture());
}

TEST(SceneDescriptionRoundTrip, ReferencesOfTheWrongKindReadAsEmptyFields)
{
    // An instance whose second material entry is a UV mapping and whose geometry is a material; a scene
    // whose camera is a mesh; a texture whose mapping is a texture.
    auto instance = make<instance_t>();
    auto mapping = make<uv_mapping_t>();
    // The body in order: version, model part, a material where the geometry belongs, the count 3,
    // then null, a UV mapping and null as the three entries.
    const std::string instance_body = u32(0x10000) + empty_model_part + new_object(1, basic_material_t::class_guid) +
                                      body_of(make<basic_material_t, iface::i_serializable_t>()) + u32(3) +
                                      null_reference + new_object(2, uv_mapping_t::class_guid) +
                                      body_of(query<iface::i_serializable_t>(mapping)) + null_reference;
    // An object of the wrong kind must still be read to its end before it is dropped, or the count
    // and the entries after it would be taken from the wrong bytes. The end check in read_body
    // would catch that too.
    auto read = query<i_instance_t>(read_body<instance_t>(instance_body));
    EXPECT_FALSE(read->geometry());
    // All three entries stay, the misfit one as an empty place, so material indices still point at
    // the entries they were meant for.
    ASSERT_EQ(read->materials().size(), 3u);
    EXPECT_FALSE(read->materials()[1]);

    // A scene's body contains a complete transform body with its own version word, which is why
    // the default transform can be pasted in between the scene's version and the camera.
    const std::string scene_body = u32(0x10000) + body_of(make<matrix_transform_t, iface::i_serializable_t>()) +
                                   new_object(1, triangle_mesh_t::class_guid) +
                                   body_of(make<triangle_mesh_t, iface::i_serializable_t>());
    EXPECT_FALSE(query<i_scene_t>(read_body<scene_t>(scene_body))->camera());

    // After the file name come channel mode 1 and two reserved words, then the mapping reference,
    // which holds a texture here.
    const std::string texture_body = u32(0x10000) + text("a.png") + u32(1) + u32(0) + u32(0) +
                                     new_object(1, image_texture_t::class_guid) +
                                     body_of(make<image_texture_t, iface::i_serializable_t>());
    EXPECT_FALSE(query<i_image_texture_t>(read_body<image_texture_t>(texture_body))->mapping());
}

TEST(SceneDescriptionRoundTrip, ANormalsCountOfZeroLeavesNormalsEmpty)
{
    // The zero words are, in order, the counts of material indices, normals, uvs and indices; the
    // one position stands between the first two. A mesh may thus have positions without normals,
    // and the reader must not fill in any to match.
    const std::string body = u32(0x10000) + empty_model_part + u32(0x10000) + u32(0) + u32(1) + floats({1, 2, 3}) +
                             u32(0) + u32(0) + u32(0);
    auto mesh = query<i_triangle_mesh_t>(read_body<triangle_mesh_t>(body));
    EXPECT_EQ(mesh->positions().size(), 1u);
    EXPECT_TRUE(mesh->normals().empty());
}

// --- group part

TEST(SceneDescriptionGroups, ChildrenAreASetAndOddStoredChildrenBecomeTheEmptyChild)
{
    auto group = make<matrix_transform_t, i_group_t>();
    auto child = make<instance_t, i_model_object_t>();
    group->children().insert(child);
    group->children().insert(child);
    group->children().insert(nullptr);
    // The repeated child counts once and the null child counts as a member, which leaves two.
    EXPECT_EQ(group->children().size(), 2u);

    auto read = query<i_group_t>(read_stream(stream_of(iface::identity(group))));
    ASSERT_EQ(read->children().size(), 2u);
    EXPECT_EQ(read->children().count(nullptr), 1u);
    // The set orders by address and null comes first, so the last element is the instance.
    EXPECT_TRUE(query<i_instance_t>(*read->children().rbegin()));

    // a stored child that is no model object (a mapping, an environment) reads as the empty child
    const std::string body = u32(0x10000) + u32(0x10000) + empty_model_part + u32(2) +
                             new_object(1, uv_mapping_t::class_guid) +
                             body_of(make<uv_mapping_t, iface::i_serializable_t>()) +
                             new_object(2, sun_sky_environment_t::class_guid) +
                             body_of(make<sun_sky_environment_t, iface::i_serializable_t>()) +
                             floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    // The mapping and the environment both end up as null, and a set keeps a single null, so two
    // stored children become one. Both bodies must still be read in full for the matrix behind
    // them to come out right.
    auto odd = query<i_group_t>(read_body<matrix_transform_t>(body));
    ASSERT_EQ(odd->children().size(), 1u);
    EXPECT_FALSE(*odd->children().begin());
}

TEST(SceneDescriptionGroups, ReadingReplacesWhatTheObjectHeld)
{
    auto mesh = make<triangle_mesh_t>();
    query<i_geometry_t>(mesh)->material_indices() = {1, 2, 3};
    mesh->positions() = {{1, 1, 1}};
    auto serializable = query<iface::i_serializable_t>(mesh);
    // A default mesh is read over a filled one. A reader that appended, or that skipped arrays
    // whose count is 0, would leave the three material indices and the position behind.
    serializable->deserialize(iface::make_reader(test_bytes::stream_of(body_of(make<triangle_mesh_t, iface::i_serializable_t>())),
                                                 chained_registry(), 0x10000));
    EXPECT_TRUE(query<i_geometry_t>(mesh)->material_indices().empty());
    EXPECT_TRUE(mesh->positions().empty());
}

// --- failures

TEST(SceneDescriptionFailures, AReferencedObjectThatCannotBeWrittenStopsTheWrite)
{
    // Three different routes lead to an object that cannot be written: a material's texture, a
    // group's child and an environment's texture. Each must stop the write; storing null instead
    // would lose the object without notice.
    auto material = make<basic_material_t>();
    material->normal_texture() = iptr<i_texture_t>(new unserializable_texture_t);
    auto group = make<matrix_transform_t, i_group_t>();
    group->children().insert(iptr<i_model_object_t>(new unserializable_child_t));
    auto hdri = make<hdri_environment_t>();
    hdri->texture() = iptr<i_texture_t>(new unserializable_texture_t);
    for (const auto& object : {iface::identity(material), iface::identity(group), iface::identity(hdri)}) {
        // Caught by hand because the message is checked as well as the type. An exception of
        // another type passes this handler and fails the test.
        try {
            stream_of(object);
            ADD_FAILURE() << "written";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "object is not serializable");
        }
    }
}

TEST(SceneDescriptionFailures, TruncatedStreamsAndForgedCountsFailWithoutReadingOn)
{
    const std::string scene = stream_of(filled(scene_t::class_guid));
    // Tries each proper prefix, from 0 bytes up to one byte short of the whole, so the stream
    // breaks off once inside every field and record. The complete stream is left out because it
    // reads without error.
    for (std::size_t n = 0; n < scene.size(); ++n)
        EXPECT_ANY_THROW(read_stream(scene.substr(0, n))) << n << " bytes";

    // counts of four thousand million with a few bytes behind them
    const std::string forged[] = {
        u32(0x10000) + empty_model_part + u32(0x10000) + u32(0) + u32(0xFFFFFFFF) + floats({1, 2, 3}),
        u32(0x10000) + empty_model_part + u32(0x10000) + u32(0xFFFFFFFF) + u32(1),
    };
    // A reader that reserved room for the stated count first would ask for 4294967295 x 12 bytes,
    // about 51 GB, for the positions. These cases have to fail because the data runs out, after
    // few bytes have been read.
    for (const auto& body : forged)
        EXPECT_ANY_THROW(read_body<triangle_mesh_t>(body));
    // One null entry follows the count. The next read finds just the three bytes of the END marker
    // that read_body adds, too few for a word, so the list stops growing there.
    EXPECT_ANY_THROW(read_body<instance_t>(u32(0x10000) + empty_model_part + null_reference + u32(0xFFFFFFFF) + u32(0)));
    EXPECT_ANY_THROW(read_body<matrix_transform_t>(u32(0x10000) + u32(0x10000) + empty_model_part + u32(0xFFFFFFFF)));
    // an unknown class id comes from the registry
    EXPECT_THROW(read_stream(new_object(0, "{00000000-0000-0000-0000-000000000001}"_guid)),
                 iface::i_object_factory_t::class_not_registered);
}

// --- objects, interfaces, registry

template <class Class>
void expect_answers_as_listed(std::set<guid_t> answered)
{
    SCOPED_TRACE(Class::class_name);
    // Every interface of the family is tried, not just the listed ones, so a class that answers
    // too much fails as surely as one that answers too little. A new interface has to be added
    // here to be covered.
    const guid_t all[] = {i_model_object_t::iid,    i_scene_t::iid,         i_group_t::iid,
                          i_matrix_transform_t::iid, i_geometry_t::iid,     i_camera_t::iid,
                          i_pinhole_camera_t::iid,  i_orthographic_camera_t::iid, i_instance_t::iid,
                          i_environment_t::iid,     i_hdri_environment_t::iid, i_sun_sky_environment_t::iid,
                          i_triangle_mesh_t::iid,   i_material_t::iid,      i_basic_material_t::iid,
                          i_texture_t::iid,         i_image_texture_t::iid, i_comparable_t::iid,
                          i_2d_mapping_t::iid,      i_uv_mapping_t::iid,    iface::i_serializable_t::iid};
    auto main = make<Class>();
    const auto identity = iface::identity(main);
    // The object's main pointer and its i_unknown_t must share one address, because identity is
    // decided by comparing that pointer.
    EXPECT_EQ(static_cast<void*>(identity.get()), static_cast<void*>(main.get()));
    for (const guid_t& iid : all) {
        // The slot starts out holding a live reference, so a refused query has to empty it; a slot
        // left as it was would fail the check on out below.
        iptr<iface::i_unknown_t> out(identity);
        const bool answers = identity->query_interface(iid, out.slot());
        EXPECT_EQ(answers, answered.count(iid) == 1);
        EXPECT_EQ(bool(out), answers);
        if (out) { // every interface leads back to the one identity
            EXPECT_EQ(iface::identity(out), identity);
        }
    }
    EXPECT_EQ(any_map_get<std::string>(class_info<Class>(), "class_name"), Class::class_name);
    // The class information repeats the list of interfaces for callers that have no object yet, so
    // it must agree with what the object really answers.
    EXPECT_EQ(any_map_get<const iface::guid_set&>(class_info<Class>(), "supported_interfaces"), answered);

    // These classes cannot be made as part of another object. With an outer object given, both
    // create and deserialize must refuse and leave the result empty.
    iptr<iface::i_unknown_t> outer(make<uv_mapping_t>()), made;
    EXPECT_FALSE(create<Class>(outer, nullptr, iface::i_unknown_t::iid, made.slot()));
    EXPECT_FALSE(deserialize<Class>(outer, nullptr, made));
    EXPECT_FALSE(made);
}

TEST(SceneDescriptionObjects, EachClassAnswersItsListedInterfacesAndRefusesOuterObjects)
{
    using iface::i_serializable_t;
    expect_answers_as_listed<scene_t>({i_scene_t::iid, i_matrix_transform_t::iid, i_group_t::iid,
                                       i_model_object_t::iid, i_serializable_t::iid});
    expect_answers_as_listed<matrix_transform_t>(
        {i_matrix_transform_t::iid, i_group_t::iid, i_model_object_t::iid, i_serializable_t::iid});
    expect_answers_as_listed<instance_t>({i_instance_t::iid, i_model_object_t::iid, i_serializable_t::iid});
    // The environments do not answer i_model_object_t. That is why one stored as a group's child
    // reads as the empty child in the group test above.
    expect_answers_as_listed<hdri_environment_t>(
        {i_hdri_environment_t::iid, i_environment_t::iid, i_serializable_t::iid});
    expect_answers_as_listed<sun_sky_environment_t>(
        {i_sun_sky_environment_t::iid, i_environment_t::iid, i_serializable_t::iid});
    expect_answers_as_listed<pinhole_camera_t>({i_pinhole_camera_t::iid, i_camera_t::iid, i_model_object_t::iid,
                                                i_comparable_t::iid, i_serializable_t::iid});
    expect_answers_as_listed<orthographic_camera_t>({i_orthographic_camera_t::iid, i_camera_t::iid,
                                                     i_model_object_t::iid, i_comparable_t::iid, i_serializable_t::iid});
    expect_answers_as_listed<triangle_mesh_t>(
        {i_triangle_mesh_t::iid, i_geometry_t::iid, i_model_object_t::iid, i_serializable_t::iid});
    // Materials, textures and mappings are comparable but are no model objects: they are reached
    // through fields and never sit in the tree as children.
    expect_answers_as_listed<basic_material_t>(
        {i_material_t::iid, i_basic_material_t::iid, i_comparable_t::iid, i_serializable_t::iid});
    expect_answers_as_listed<image_texture_t>(
        {i_texture_t::iid, i_image_texture_t::iid, i_comparable_t::iid, i_serializable_t::iid});
    expect_answers_as_listed<uv_mapping_t>(
        {i_2d_mapping_t::iid, i_uv_mapping_t::iid, i_comparable_t::iid, i_serializable_t::iid});
}

TEST(SceneDescriptionObjects, TheRegistryHoldsTheElevenClasses)
{
    auto registry = make_integration_factory();
    const std::set<std::string> expected = {"Instance", "HDRIEnvironment", "SunSkyEnvironment", "Scene",
                                            "PinholeCamera", "OrthographicCamera", "Transform", "BasicMaterial",
                                            "TriangleMesh", "ImageTexture", "UVMapping"};
    // The family's registry is built on a basic one and lists that one's classes too, so these are
    // taken out before the names are compared.
    const auto built_in = iface::make_basic_factory()->classes();
    std::set<std::string> names;
    for (const guid_t& clsid : registry->classes())
        if (!built_in.count(clsid))
            names.insert(any_map_get<std::string>(registry->class_info(clsid), "class_name"));
    EXPECT_EQ(names, expected);

    iptr<iface::i_unknown_t> outer(make<uv_mapping_t>()), made;
    EXPECT_FALSE(registry->create(scene_t::class_guid, outer, nullptr, i_scene_t::iid, made.slot()));
    // This call fills the slot, so that the next one, which asks a scene for an interface it does
    // not have, must both fail and empty it again.
    EXPECT_TRUE(registry->create(scene_t::class_guid, nullptr, nullptr, i_scene_t::iid, made.slot()));
    EXPECT_FALSE(registry->create(scene_t::class_guid, nullptr, nullptr, i_uv_mapping_t::iid, made.slot()));
    EXPECT_FALSE(made);

    // the wrapper: itself as i_unknown_t, the registry through the inner one; as an inner object of another
    // it can only be asked for i_unknown_t and counts on that outer object
    iptr<iface::i_unknown_t> unknown;
    EXPECT_TRUE(register_integration_factory(nullptr, iface::i_unknown_t::iid, unknown.slot()));
    EXPECT_TRUE(query<iface::i_object_factory_t>(unknown));
    EXPECT_FALSE(query<i_scene_t>(unknown));
    // With an outer object given, asking for anything but i_unknown_t is refused before a wrapper
    // is made.
    EXPECT_FALSE(register_integration_factory(outer, iface::i_object_factory_t::iid, made.slot()));
    iptr<iface::i_unknown_t> inner;
    ASSERT_TRUE(register_integration_factory(outer, iface::i_unknown_t::iid, inner.slot()));
    // add_ref returns the count after adding, so one less is the count before. The release that
    // follows takes the probe's reference away again.
    const std::int32_t outer_count = outer->add_ref() - 1;
    outer->release();
    // An interface other than i_unknown_t obtained from the inner object must count on the outer
    // one, so the outer count rises by exactly one while this pointer is held. If it counted on
    // the inner object, the outer one could be destroyed while a caller still used the registry.
    auto through_inner = query<iface::i_object_factory_t>(inner);
    EXPECT_EQ(outer->add_ref() - 1, outer_count + 1);
    outer->release();
    EXPECT_EQ(any_map_get<std::string>(object_factory_t::class_info(), "class_name"), "qvi_object_factory");
}

// --- content order

iptr<i_comparable_t> comparable(const iptr<iface::i_unknown_t>& object) { return query<i_comparable_t>(object); }
bool less(const iptr<iface::i_unknown_t>& a, const iptr<iface::i_unknown_t>& b)
{
    return comparable(a)->less(comparable(b));
}
// Neither one being less is the equality that ordered sets and maps work with, so the tests use it
// instead of comparing pointers.
bool equivalent(const iptr<iface::i_unknown_t>& a, const iptr<iface::i_unknown_t>& b)
{
    return !less(a, b) && !less(b, a);
}

TEST(SceneDescriptionOrder, DifferentClassesOrderByClassIdAlone)
{
    // class ids begin D1 (orthographic), DA (pinhole), DC (material), EB (mapping), FC (texture)
    auto mapping = make<uv_mapping_t>();
    // An extreme field value that must have no influence: the class ids are compared first, and
    // fields count only between objects of one class.
    mapping->rotation() = -1000;
    const iptr<iface::i_unknown_t> in_order[] = {iface::identity(make<orthographic_camera_t>()),
                                                 iface::identity(make<pinhole_camera_t>()),
                                                 iface::identity(make<basic_material_t>()), iface::identity(mapping),
                                                 iface::identity(make<image_texture_t>())};
    // All 25 pairs are tried in both directions, including each object with itself, which must not
    // be less than itself.
    for (std::size_t i = 0; i < 5; ++i)
        for (std::size_t j = 0; j < 5; ++j)
            EXPECT_EQ(less(in_order[i], in_order[j]), i < j) << i << " " << j;
    EXPECT_EQ(*comparable(in_order[1])->class_id(), pinhole_camera_t::class_guid);
}

TEST(SceneDescriptionOrder, FieldsDecideInTheirOrderAndReferencesByContent)
{
    // Every texture gets a mapping object of its own, so two textures can only be equivalent if
    // the mappings are compared by content and not by address.
    auto texture = [](const std::string& file) {
        auto made = make<image_texture_t>();
        made->file_name() = file;
        made->mapping() = make<uv_mapping_t, i_2d_mapping_t>();
        return made;
    };
    auto material = [](const char* name) {
        auto made = make<basic_material_t>();
        query<i_material_t>(made)->name() = name;
        return made;
    };
    auto a = texture("a.png"), b = texture("a.png");
    EXPECT_TRUE(equivalent(iface::identity(a), iface::identity(a)));
    EXPECT_TRUE(equivalent(iface::identity(a), iface::identity(b)));
    // The reserved word takes part in the order too, although nothing else differs. It is stored
    // in the stream, so two textures that differ in it are not interchangeable.
    b->reserved_2() = 1;
    EXPECT_TRUE(less(iface::identity(a), iface::identity(b)));
    EXPECT_FALSE(less(iface::identity(b), iface::identity(a)));
    b->reserved_2() = 0;
    // With the reserved word back at 0, only the mapping's second scale differs, 0.5 against 1, so
    // b now comes first. The comparison has to follow the reference to find that out.
    query<i_uv_mapping_t>(b->mapping())->scale()[1] = 0.5f; // the mappings decide
    EXPECT_TRUE(less(iface::identity(b), iface::identity(a)));

    auto m1 = material("m"), m2 = material("m");
    // Two separate texture objects with the same content: the materials must count as equivalent
    // even though the pointers differ.
    m1->diffuse_texture() = query<i_texture_t>(texture("same.png"));
    m2->diffuse_texture() = query<i_texture_t>(texture("same.png"));
    EXPECT_TRUE(equivalent(iface::identity(m1), iface::identity(m2)));
    m2->normal_amount() = 2;
    EXPECT_TRUE(less(iface::identity(m1), iface::identity(m2)));
    // Back to the default, so that the shininess texture is the one remaining difference between
    // the two materials.
    m2->normal_amount() = 1;
    m2->shininess_texture() = query<i_texture_t>(texture("x.png"));
    EXPECT_TRUE(less(iface::identity(m1), iface::identity(m2))) << "an unset texture orders first";
    // Sharing the texture makes this field equal again before the next field is tested.
    m1->shininess_texture() = m2->shininess_texture();
    // The two differences pull in opposite ways. m1 has the larger bump amount, 3 against 1, but
    // no normal texture, and an unset texture orders first. m2 being less shows that the bump
    // amount is compared earlier.
    m1->bump_amount() = 3; // compared before the normal texture and amount
    m2->normal_texture() = query<i_texture_t>(texture("n.png"));
    EXPECT_TRUE(less(iface::identity(m2), iface::identity(m1)));
    EXPECT_TRUE(less(iface::identity(material("a")), iface::identity(material("b"))));
}

TEST(SceneDescriptionOrder, CamerasAreOneHostCameraByClassAndId)
{
    auto camera = [](std::uint8_t first, float fov) {
        auto made = make<pinhole_camera_t>();
        query<i_camera_t>(made)->id()[0] = first;
        made->fov() = fov;
        return iface::identity(made);
    };
    // Equal ids with different fields of view are still one camera: the id stands for the camera
    // in the host, and the view settings do not enter the order.
    EXPECT_TRUE(equivalent(camera(1, 30), camera(1, 60)));
    // Read as a signed byte, 0x80 would be -128 and come before 1.
    EXPECT_TRUE(less(camera(1, 60), camera(0x80, 30))) << "ids compare as unsigned bytes";
    auto orthographic = make<orthographic_camera_t>();
    // The orthographic camera has the larger id byte, 0xFF against 0, and still comes first,
    // because the class id is compared before the camera id.
    query<i_camera_t>(orthographic)->id()[0] = 0xFF;
    EXPECT_TRUE(less(iface::identity(orthographic), camera(0, 1)));
}

TEST(SceneDescriptionOrder, NotANumberHasOnePlaceSoMapsOfMaterialsStayConsistent)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    auto material = [](float opaqueness) {
        auto made = make<basic_material_t>();
        made->opaqueness() = opaqueness;
        return iface::identity(made);
    };
    // Under plain < a NaN is neither less nor greater than any number, so it would count as
    // equivalent to 0 and to 1 although these differ. Ordered containers need equivalence to carry
    // over from one pair to the next, so NaN gets a fixed place after the numbers.
    EXPECT_TRUE(less(material(1), material(nan)));
    EXPECT_FALSE(less(material(nan), material(1)));
    EXPECT_TRUE(equivalent(material(nan), material(-nan)));
    // The two zeros have different bytes but compare equal, so the order must not be taken from
    // the raw bytes.
    EXPECT_TRUE(equivalent(material(0.0f), material(-0.0f)));

    auto by_content = [](const iptr<iface::i_unknown_t>& a, const iptr<iface::i_unknown_t>& b) { return less(a, b); };
    std::set<iptr<iface::i_unknown_t>, decltype(by_content)> keys(by_content);
    // Seven values with four distinct places: 0, 0.5, 1 and NaN, where both signs of NaN share
    // one. The repeats arrive out of order, so an inconsistent comparison would show up as extra
    // or missing keys.
    for (float value : {nan, 1.0f, nan, 0.0f, 1.0f, -nan, 0.5f})
        keys.insert(material(value));
    EXPECT_EQ(keys.size(), 4u);
    std::vector<float> order;
    for (const auto& key : keys)
        order.push_back(query<i_basic_material_t>(key)->opaqueness());
    // The keys come out as 0, 0.5, 1 and NaN, which is why positions 0, 2 and 3 are the ones
    // looked at.
    EXPECT_EQ(order[0], 0.0f);
    EXPECT_EQ(order[2], 1.0f);
    EXPECT_TRUE(std::isnan(order[3]));
}

// --- placement

TEST(SceneDescriptionPlacement, LookAtIsTheCamerasFrameWithTheEyeInTheLastRow)
{
    // With the eye on the z axis the three axes are the unit axes and only -(z.e) = -5 remains in
    // the last row. The negated dot products can give -0, which compares equal to the 0 expected
    // here.
    EXPECT_EQ(look_at_matrix({0, 0, 5}, {0, 0, 0}, {0, 1, 0}),
              (matrix_t{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -5, 1}));
    // looking down -x from (3, 0, 0): x axis is (0, 0, -1), z is (1, 0, 0)
    const matrix_t side = look_at_matrix({3, 0, 0}, {0, 0, 0}, {0, 1, 0});
    // The axes stand in columns, not rows: x = (0, 0, -1) is found at indices 0, 4 and 8. A
    // transposed matrix would have 1 and -1 exchanged.
    EXPECT_EQ(side, (matrix_t{0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, -3, 1}));
    // an up vector along the view direction gives zero x and y
    const matrix_t degenerate = look_at_matrix({0, 5, 0}, {0, 0, 0}, {0, 1, 0});
    // Indices 0, 4, 8 are the x column and 1, 5, 9 the y column. Both vanish because up x z is
    // zero here and y is computed from x; the values must be zero and not NaN.
    for (int i : {0, 4, 8, 1, 5, 9})
        EXPECT_EQ(degenerate[i], 0.0f) << i;
    // Index 6 is the second component of z = (0, 1, 0): the view direction survives when the other
    // two axes are lost.
    EXPECT_EQ(degenerate[6], 1.0f);
}

} // namespace
