// Image-texture nodes of every format: new nodes, pixels in and out, compression modes, sharing and its
// refusals, tables built on request, stores without pixels; registration, plugs and metadata; and the
// lookups at points, lat-long coordinates and hits against the conversions they are made of.
#include "core/textures/image_texture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include <boost/any.hpp>

#include "core/framework/class_table.h"
#include "core/framework/testing/node_body.h"
#include "core/scene/hit.h"
#include "core/textures/image_texture_testing.h"
#include "core/values/wavelength_node_testing.h"

namespace {

using namespace image_texture_testing;
using spectrum_testing::context_at_t;
using spectrum_testing::spread;

// NaN compares unequal to itself, so results that may be NaN are checked with std::isnan here, not
// with an equality macro.
const float nan_value = std::numeric_limits<float>::quiet_NaN();

// The linear value of a new texture's texels, per format.
template <class Pixel> float default_value();
// One unit is 1/255 for the 8-bit formats and 1/65535 for the 16-bit ones, so 0.003921569 and
// 1.5259022e-05. The float formats start at 1, while an RGBE texel starts out black.
template <> float default_value<gray8_pixel_t>() { return 0.003921569f; }
template <> float default_value<gray16_pixel_t>() { return 1.5259022e-05f; }
template <> float default_value<rgb8_pixel_t>() { return 0.003921569f; }
template <> float default_value<rgb16_pixel_t>() { return 1.5259022e-05f; }
template <> float default_value<rgbe8_pixel_t>() { return 0.0f; }
template <> float default_value<rgb16f_pixel_t>() { return 1.0f; }
template <> float default_value<rgb32f_pixel_t>() { return 1.0f; }

// The fixture holds no state. Each TYPED_TEST body is compiled and run once per entry of the type
// list with TypeParam set to that format, so a body has to be valid for gray, integer, RGBE and
// float pixels alike.
template <class Pixel>
class ImageTextureFormat : public ::testing::Test {};
using formats = ::testing::Types<gray8_pixel_t, gray16_pixel_t, rgb8_pixel_t, rgb16_pixel_t, rgbe8_pixel_t,
                                 rgb16f_pixel_t, rgb32f_pixel_t>;
TYPED_TEST_SUITE(ImageTextureFormat, formats);

TYPED_TEST(ImageTextureFormat, NewNodeHoldsTwoByTwoTexelsOfOneUnit)
{
    auto node = make_texture<TypeParam>();
    auto texture = texture_of(node);
    EXPECT_EQ(texture->get_width(), 2u);
    EXPECT_EQ(texture->get_height(), 2u);
    EXPECT_FLOAT_EQ(texture->get_gamma(), 2.2f);
    EXPECT_EQ(imp_of<TypeParam>(node).compression_mode(), 2);
    // A new node holds an inverse width of 1 although it is 2 texels wide. The quotient 1/width
    // shows up once pixels are set, as the 1/3 in the next test.
    EXPECT_EQ(imp_of<TypeParam>(node).inv_width(), 1.0f);
    // Two by two texels of three channels make 12 floats. They start at -1, which no format's
    // expected value equals, so a channel that is left unwritten fails the loop below.
    std::vector<float> rgb(12, -1.0f);
    texture->get_float_rgb(rgb.data());
    for (float c : rgb)
        EXPECT_FLOAT_EQ(c, default_value<TypeParam>());
}

TYPED_TEST(ImageTextureFormat, SetDataKeepsPixelsRowsAndGamma)
{
    const std::vector<unsigned char> bytes = numbered_bytes<TypeParam>(3, 2);
    auto node = texture_with<TypeParam>(3, 2, bytes, 1.8f);
    auto texture = texture_of(node);
    EXPECT_EQ(texture->get_width(), 3u);
    EXPECT_EQ(texture->get_height(), 2u);
    EXPECT_EQ(texture->get_gamma(), 1.8f);
    EXPECT_FLOAT_EQ(imp_of<TypeParam>(node).inv_width(), 1.0f / 3);
    EXPECT_FLOAT_EQ(imp_of<TypeParam>(node).inv_height(), 0.5f);
    // The round trip is compared as raw bytes, not as channels. In the float formats a byte
    // pattern may form a NaN, which would differ from itself in a comparison of floats.
    std::vector<unsigned char> back(bytes.size());
    using channel_t = typename image_texture_imp_t<TypeParam>::channel_t;
    pixels_of<TypeParam>(node).get_data(reinterpret_cast<channel_t*>(back.data()));
    EXPECT_EQ(back, bytes);
    // buffer row 0 is store row 0, decoded as the store decodes it
    std::vector<float> rgb(18);
    texture->get_float_rgb(rgb.data());
    const auto& image = imp_of<TypeParam>(node).image();
    for (std::uint64_t y = 0; y < 2; ++y)
        for (std::uint64_t x = 0; x < 3; ++x)
            for (int c = 0; c < 3; ++c) {
                const float expected = image.get_rgb(x, y)[c];
                // Rows follow one another without padding, three floats to a texel: texel (2, 1),
                // channel 1 is at (1 * 3 + 2) * 3 + 1 = 16 of the 18 floats.
                const float got = rgb[(y * 3 + x) * 3 + c];
                // The NaN branch is needed because equality alone would reject two readings that
                // are both NaN.
                EXPECT_TRUE(got == expected || (std::isnan(got) && std::isnan(expected)));
            }
    // the store's first pixel holds the buffer's first bytes
    EXPECT_EQ(std::memcmp(image.pixels(), bytes.data(), pixel_format<TypeParam>::stored_bytes), 0);
}

TYPED_TEST(ImageTextureFormat, JpegModeIsTakenByIntegerFormatsOnly)
{
    auto node = make_texture<TypeParam>();
    auto texture = texture_of(node);
    // Mode 0 is set first, so that an ignored request for 3 shows as 0 and cannot be confused with
    // the initial mode 2.
    texture->set_compression_mode(0);
    texture->set_compression_mode(3);
    EXPECT_EQ(imp_of<TypeParam>(node).compression_mode(), texture_format<TypeParam>::takes_jpeg_mode ? 3 : 0);
    texture->set_compression_mode(7);
    EXPECT_EQ(imp_of<TypeParam>(node).compression_mode(), 7) << "refused only when the node is saved";
}

TYPED_TEST(ImageTextureFormat, SharingUsesTheOthersStoreAndEndsWithNewPixels)
{
    // The two textures differ in size and in gamma, so each getter below tells whose value it
    // returns: the size and its inverse (1/4) come from B's store, the gamma 1.5 from A itself.
    auto a = texture_with<TypeParam>(1, 1, numbered_bytes<TypeParam>(1, 1), 1.5f);
    auto b = texture_with<TypeParam>(4, 3, numbered_bytes<TypeParam>(4, 3, 1), 2.0f);
    texture_of(a)->share_with(texture_of(b));
    EXPECT_EQ(&imp_of<TypeParam>(a).image(), &imp_of<TypeParam>(b).image());
    EXPECT_EQ(texture_of(a)->get_width(), 4u);
    EXPECT_EQ(texture_of(a)->get_gamma(), 1.5f) << "a texture that shares keeps its own gamma";
    EXPECT_FLOAT_EQ(imp_of<TypeParam>(a).inv_width(), 0.25f);
    EXPECT_EQ(imp_of<TypeParam>(a).shared_texture(), texture_of(b));

    // B's new pixels are B's alone; A keeps what B had
    const auto* before = &imp_of<TypeParam>(b).image();
    // The byte vector is a temporary that lives until the end of the full statement, so the
    // pointer is valid during set_data only. The call must give B a new store and not overwrite
    // the old one in place, since A still reads that one through the address kept in before.
    pixels_of<TypeParam>(b).set_data(2, 2, reinterpret_cast<const typename image_texture_imp_t<TypeParam>::channel_t*>(
                                               numbered_bytes<TypeParam>(2, 2).data()), 2.0f);
    EXPECT_EQ(&imp_of<TypeParam>(a).image(), before);
    EXPECT_EQ(texture_of(a)->get_width(), 4u);

    // A's own new pixels end its sharing
    pixels_of<TypeParam>(a).set_data(1, 1, reinterpret_cast<const typename image_texture_imp_t<TypeParam>::channel_t*>(
                                               numbered_bytes<TypeParam>(1, 1).data()), 2.0f);
    EXPECT_FALSE(imp_of<TypeParam>(a).shared_texture());
}

TYPED_TEST(ImageTextureFormat, SharingRefusalsLeaveBothNodes)
{
    auto a = make_texture<TypeParam>();
    auto b = make_texture<TypeParam>();
    auto c = make_texture<TypeParam>();
    // After these two calls c shares with b and b shares with a. A request from a to c would
    // therefore close a ring even though c does not name a directly, so the check has to follow
    // the whole chain and not just its first link.
    texture_of(b)->share_with(texture_of(a));
    texture_of(c)->share_with(texture_of(b));
    // The partner must differ from TypeParam in every instantiation: rgb16 is paired with rgb8,
    // and all other formats are paired with rgb16.
    auto other_format = std::is_same<TypeParam, rgb16_pixel_t>::value ? make_texture<rgb8_pixel_t>()
                                                                      : make_texture<rgb16_pixel_t>();
    struct case_t {
        const char* name;
        iptr<api::i_image_texture_t> other;
        const char* message;
    };
    const case_t cases[] = {
        {"null", nullptr, "Can't share texture with different formats"},
        {"other format", texture_of(other_format), "Can't share texture with different formats"},
        {"itself", texture_of(a), "Can't share texture with itself"},
        {"one that shares back", texture_of(b), "Can't share texture with one that shares this texture's pixels"},
        {"end of a chain back", texture_of(c), "Can't share texture with one that shares this texture's pixels"},
    };
    // The store's address is kept to show that a refusal changes nothing: after each case a must
    // still use this same store and have no partner.
    const auto* image = &imp_of<TypeParam>(a).image();
    for (const case_t& x : cases) {
        SCOPED_TRACE(x.name);
        try {
            texture_of(a)->share_with(x.other);
            // ADD_FAILURE records the failure without leaving the function, so the state checks
            // and the remaining cases still run.
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), x.message);
        }
        EXPECT_EQ(&imp_of<TypeParam>(a).image(), image);
        EXPECT_FALSE(imp_of<TypeParam>(a).shared_texture());
    }
}

TYPED_TEST(ImageTextureFormat, TablesAreBuiltWhenFirstAskedForAndRebuiltWithNewPixels)
{
    auto node = make_texture<TypeParam>();
    auto& imp = imp_of<TypeParam>(node);
    using channel_t = typename image_texture_imp_t<TypeParam>::channel_t;
    pixels_of<TypeParam>(node).set_data(3, 3, reinterpret_cast<const channel_t*>(numbered_bytes<TypeParam>(3, 3).data()),
                                        2.2f);
    // Both accessors are read before any query, which shows that they only report a table and do
    // not build one themselves. Setting pixels does not build one either.
    EXPECT_FALSE(imp.distribution_2d());
    EXPECT_FALSE(imp.distribution_latlong());

    // Asking for the sampling interface is what builds the table. Only the planar one appears; the
    // lat-long table waits for a query of its own.
    EXPECT_TRUE(iface::query<i_y_samplable_2d_t>(node));
    const auto* first = imp.distribution_2d();
    ASSERT_TRUE(first);
    EXPECT_FALSE(imp.distribution_latlong());
    // A second query has to reuse the table: the pointer compared next would change if it were
    // built again.
    EXPECT_TRUE(iface::query<i_y_samplable_2d_t>(node));
    EXPECT_EQ(imp.distribution_2d(), first);
    EXPECT_EQ(first->width, 3);
    EXPECT_EQ(first->height, 3);

    pixels_of<TypeParam>(node).set_data(5, 1, reinterpret_cast<const channel_t*>(numbered_bytes<TypeParam>(5, 1).data()),
                                        2.2f);
    // A table that was already asked for is replaced along with the pixels, without another query,
    // because a holder of the sampling interface does not query again. The lat-long table was not
    // requested before, so it stays absent.
    ASSERT_TRUE(imp.distribution_2d());
    EXPECT_EQ(imp.distribution_2d()->width, 5);
    EXPECT_FALSE(imp.distribution_latlong());
}

TYPED_TEST(ImageTextureFormat, StoreWithoutPixelsReadsBlackAndSamplesUniformly)
{
    auto node = make_texture<TypeParam>();
    // A width of 0 makes the pixel count 0 whatever the height, so the null pointer is accepted.
    // The update that follows connects the default scale and mapping, which the surface readings
    // go through.
    pixels_of<TypeParam>(node).set_data(0, 3, nullptr, 2.2f);
    node->update(nullptr, false);
    const context_at_t at(spread(400.0f, 700.0f));
    surface_hit_t hit{};
    hit.tex_u = 0.3f;
    hit.tex_v = 0.6f;
    const vector4_t c = iface::query<i_2d_rgb_color_t>(node)->color({{0.5f, 0.5f}});
    EXPECT_EQ(c.x, 0.0f);
    EXPECT_EQ(c.z, 0.0f);
    EXPECT_EQ(iface::query<i_surface_numeric_t>(node)->evaluate(hit, at.context), 0.0f);
    const gradient_t g = iface::query<i_surface_numeric_t>(node)->gradient(hit, at.context);
    EXPECT_EQ(g[0], 0.0f);
    EXPECT_EQ(g[1], 0.0f);
    for (auto sampler : {iface::query<i_y_samplable_2d_t>(node).get()}) {
        ASSERT_TRUE(sampler);
        // With no texels to weight the choice, the sampler returns the input pair unchanged. The
        // density is then 1 over the unit square.
        const sample_2d_t s = sampler->sample({{0.25f, 0.75f}});
        EXPECT_FLOAT_EQ(s.point[0], 0.25f);
        EXPECT_FLOAT_EQ(s.point[1], 0.75f);
        EXPECT_FLOAT_EQ(s.pdf, 1.0f);
    }
    auto latlong = iface::query<i_y_samplable_latlong_t>(node);
    ASSERT_TRUE(latlong);
    // The lat-long density is 1 as well, even at v = 0.9 near the edge, so no weighting by
    // latitude remains when there are no texels.
    EXPECT_FLOAT_EQ(latlong->pdf({{0.1f, 0.9f}}), 1.0f);
}

TYPED_TEST(ImageTextureFormat, SizesWhosePixelsCouldNeverBeSavedAreRefused)
{
    auto node = make_texture<TypeParam>();
    // 2^32 / B pixels make a block of 2^32 bytes, one too many for its 32-bit count
    const std::uint64_t pixels = (std::uint64_t(1) << 32) / pixel_format<TypeParam>::stored_bytes;
    // The division rounds down, so one more row of 65536 pixels is past the limit for any pixel
    // size. With 4 stored bytes, for example, pixels is 2^30 and height 16384; 16385 rows then
    // take 4295229440 bytes, more than 2^32 = 4294967296.
    const auto height = static_cast<std::uint32_t>(pixels / 65536);
    EXPECT_THROW(pixels_of<TypeParam>(node).set_data(65536, height + 1, nullptr, 1.0f), pixel_block_error);
    // The refused call passed a gamma of 1, so the old width together with the old 2.2 shows that
    // neither was taken before the exception.
    EXPECT_EQ(texture_of(node)->get_width(), 2u);
    EXPECT_FLOAT_EQ(texture_of(node)->get_gamma(), 2.2f);
}

TYPED_TEST(ImageTextureFormat, GammaThatIsNotAPositiveFiniteNumberIsRefused)
{
    auto node = make_texture<TypeParam>();
    using channel_t = typename image_texture_imp_t<TypeParam>::channel_t;
    const std::vector<unsigned char> bytes = numbered_bytes<TypeParam>(3, 1);
    const auto* pixels = reinterpret_cast<const channel_t*>(bytes.data());
    const float infinity = std::numeric_limits<float>::infinity();
    // A test for gamma <= 0 alone would let NaN and positive infinity through, as NaN makes each
    // ordered comparison false. Negative zero counts as zero. These cases run before the accepted
    // ones because they expect the new node's width of 2, which the first accepted call changes to
    // 3.
    for (float gamma : {nan_value, 0.0f, -0.0f, -infinity, infinity, -2.2f}) {
        SCOPED_TRACE(gamma);
        EXPECT_THROW(pixels_of<TypeParam>(node).set_data(3, 1, pixels, gamma), std::runtime_error);
        EXPECT_EQ(texture_of(node)->get_width(), 2u);
        EXPECT_FLOAT_EQ(texture_of(node)->get_gamma(), 2.2f);
    }
    // These are the ends of the accepted range: the smallest subnormal is still positive and the
    // largest float is still finite. The value is stored exactly, hence the comparison without
    // tolerance.
    for (float gamma : {std::numeric_limits<float>::denorm_min(), 1.0f, std::numeric_limits<float>::max()}) {
        pixels_of<TypeParam>(node).set_data(3, 1, pixels, gamma);
        EXPECT_EQ(texture_of(node)->get_gamma(), gamma);
    }
}

// --- registration ---

TEST(ImageTexture, ClassesListFifteenInterfacesAndShareTheirMetadata)
{
    // Each row pairs a class id with the one interface that belongs to its format. The other
    // fourteen ids are common to all seven classes, so only row[1] varies in the expected set.
    const iface::guid_t formats_iids[][2] = {
        {api::clsids::ImageTextureGray8, api::iids::i_image_texture_gray8_t},
        {api::clsids::ImageTextureGray16, api::iids::i_image_texture_gray16_t},
        {api::clsids::ImageTextureRGB8, api::iids::i_image_texture_rgb8_t},
        {api::clsids::ImageTextureRGB16, api::iids::i_image_texture_rgb16_t},
        {api::clsids::ImageTextureRGB16F, api::iids::i_image_texture_rgb16f_t},
        {api::clsids::ImageTextureRGB32F, api::iids::i_image_texture_rgb32f_t},
        {api::clsids::ImageTextureRGBE8, api::iids::i_image_texture_rgbe8_t},
    };
    for (const auto& row : formats_iids) {
        const iface::guid_set expected{api::iids::i_node1_t,         api::iids::i_texture_t,
                                       api::iids::i_image_texture_t, api::iids::i_image_preview_t,
                                       row[1],                       iids::i_surface_spectrum_t,
                                       iids::i_surface_numeric_t,    iids::i_surface_normal_t,
                                       iface::i_serializable_t::iid, iids::i_2d_numeric_t,
                                       iids::i_2d_spectrum_t,        iids::i_y_samplable_2d_t,
                                       iids::i_latlong_spectrum_t,   iids::i_y_samplable_latlong_t,
                                       iids::i_2d_rgb_color_t};
        // The expected list is counted before it is used, so an entry lost or repeated here shows
        // up as an error of the test and not of the class.
        ASSERT_EQ(expected.size(), 15u);
        const iface::any_map& info = node_classes().at(row[0]).class_info();
        EXPECT_EQ(info.size(), 3u);
        EXPECT_EQ(boost::any_cast<iface::guid_set>(info.at("supported_interfaces")), expected);
        auto node = quorvel::testing::make_node(row[0]);
        EXPECT_EQ(node->supported_interfaces(), expected);
        EXPECT_EQ(iface::query<iface::i_serializable_t>(node)->clsid(), row[0]);
        for (const iface::guid_t& iid : expected) {
            // Listing an interface and answering for it are separate matters, so every listed id
            // is also queried. This includes the two sampling interfaces, whose queries build
            // their tables on the new node.
            iptr<iface::i_unknown_t> answer;
            EXPECT_TRUE(node->query_interface(iid, answer.slot()));
        }
        const iface::any_map& metadata = *node->metadata();
        EXPECT_EQ(boost::any_cast<std::string>(metadata.at("desc")), "Texture representing an image.");
        EXPECT_EQ(boost::any_cast<std::vector<std::string>>(metadata.at("refs")).size(), 1u);
        const iface::any_map& scale = node->plug_info("scale");
        EXPECT_EQ(boost::any_cast<std::string>(scale.at("widget_type")), "parent");
        EXPECT_EQ(boost::any_cast<std::string>(scale.at("ui-name")), "Scale");
        EXPECT_FALSE(scale.count("min") || scale.count("max") || scale.count("slider_min"));
        EXPECT_EQ(boost::any_cast<std::string>(node->plug_info("mapping").at("ui-name")), "Mapping");
        // Gamma is a property of the pixels and not a plug, so asking for it by name must throw
        // instead of returning an empty map.
        EXPECT_THROW(node->plug_info("gamma"), iface::key_not_found);
        EXPECT_TRUE(quorvel::testing::declares_plugs(
            node, {{"scale", {iids::i_spectrum_t}}, {"mapping", {iids::i_2d_mapping_t, iids::i_surface_2d_mapping_t}}}));
    }
}

TEST(ImageTexture, CreateFollowsTheAggregationRules)
{
    // The outer node serves only as a foreign unknown to aggregate into. The last two ids given to
    // the helper are one that the class offers and one, i_spectrum_t, that it does not.
    auto outer = make_texture<rgb8_pixel_t>();
    EXPECT_TRUE(quorvel::testing::aggregates_only_through_unknown(
        [](const iptr<iface::i_unknown_t>& o, const iface::guid_t& iid, void* out) {
            return image_texture_rgb8_t::create(o, iid, out);
        },
        iface::query<iface::i_unknown_t>(outer), api::iids::i_image_texture_t, iids::i_spectrum_t));
}

TEST(ImageTexture, FirstUpdateConnectsWhiteScaleAndUvMapping)
{
    auto node = make_texture<rgb8_pixel_t>();
    // Both defaults arrive with the first update and not at construction. That is why the tests
    // that read values through the scale or the mapping call update beforehand.
    EXPECT_TRUE(node->find_plug("scale")->connections().empty());
    node->update(nullptr, false);
    const auto scale = *node->find_plug("scale")->connections().begin();
    const auto mapping = *node->find_plug("mapping")->connections().begin();
    EXPECT_EQ(iface::query<iface::i_serializable_t>(scale)->clsid(), api::clsids::RGBSpectrum);
    EXPECT_EQ(iface::query<iface::i_serializable_t>(mapping)->clsid(), api::clsids::UVMapping);
    // a texture offers no i_spectrum_t, so it cannot scale another texture
    auto other = make_texture<rgb8_pixel_t>();
    EXPECT_FALSE(other->can_connect(other->find_plug("scale"), node));
}

// --- texel lookup ---

TEST(TexelLookup, DecodesEachFormatByItsScale)
{
    struct case_t {
        const char* name;
        Image::rgb_t decoded;
        float r, g, b;
    };
    // RGBE channels are scaled by 2^(E - 128) / 255: with E = 129 the factor is 2/255, so 128
    // gives 1.0039216 and 255 gives 2. E = 1 reads as black just like E = 0, not as a tiny
    // subnormal. For gray8, 51/255 = 0.2 fills all the channels.
    const case_t cases[] = {
        {"rgb8 255", pixel_format<rgb8_pixel_t>::to_rgb({{255, 128, 0}}), 1.0f, 0.50196081f, 0.0f},
        {"rgb16 65535", pixel_format<rgb16_pixel_t>::to_rgb({{65535, 0, 1}}), 1.0f, 0.0f, 1.5259022e-05f},
        {"rgbe E 129", pixel_format<rgbe8_pixel_t>::to_rgb({{128, 64, 255, 129}}), 1.0039216f, 0.50196081f, 2.0f},
        {"rgbe E 0", pixel_format<rgbe8_pixel_t>::to_rgb({{128, 64, 255, 0}}), 0.0f, 0.0f, 0.0f},
        {"rgbe E 1", pixel_format<rgbe8_pixel_t>::to_rgb({{128, 64, 255, 1}}), 0.0f, 0.0f, 0.0f},
        {"gray8 as rgb", pixel_format<gray8_pixel_t>::to_rgb(51), 0.2f, 0.2f, 0.2f},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FLOAT_EQ(c.decoded[0], c.r);
        EXPECT_FLOAT_EQ(c.decoded[1], c.g);
        EXPECT_FLOAT_EQ(c.decoded[2], c.b);
        EXPECT_FLOAT_EQ(c.decoded[3], c.b) << "the spare lane repeats blue";
    }
}

TEST(TexelLookup, FourLanePowerFollowsStdPow)
{
    // The bases include zero, the smallest normal float, the subnormal 1e-40, negatives, NaN and
    // infinity, which a fast vector power has to hand over to exact handling.
    const float values[] = {0.0f,  1e-30f, 1.17549435e-38f, 0.001f, 0.2f,  0.5f,     0.999f, 1.0f, 1.5f,
                            3.5f,  100.0f, 1e10f,           -0.5f,  -2.0f, 1e-40f,   nan_value,
                            std::numeric_limits<float>::infinity()};
    // Whole exponents matter for negative bases: (-0.5)^7 is -0.0078125, while (-0.5)^2.2 is NaN.
    // The NaN exponent also has a finite case, since std::pow(1, NaN) is 1.
    const float gammas[] = {2.2f, 1.0f / 2.2f, 2.0f, 0.5f, 7.0f, -1.5f, nan_value};
    // The relative error is taken from a quotient, which has no meaning for 0/0 or
    // infinity/infinity. Zeros and infinities are therefore compared directly and NaN by its own
    // test, leaving the tolerance of 4e-6 for ordinary results.
    const auto expect_pow = [](float got, float x, float gamma) {
        const float expected = std::pow(x, gamma);
        if (std::isnan(expected))
            EXPECT_TRUE(std::isnan(got)) << x << "^" << gamma;
        else if (expected == 0.0f || std::isinf(expected))
            EXPECT_EQ(got, expected) << x << "^" << gamma;
        else
            EXPECT_NEAR(got / expected, 1.0f, 4e-6f) << x << "^" << gamma;
    };
    for (float gamma : gammas)
        for (float x : values) {
            // _mm_store_ps needs a 16-byte aligned target. Inside this loop the array hides the
            // lane count of the same name that later tests use as a loop bound.
            alignas(16) float lanes[4];
            _mm_store_ps(lanes, pow4(_mm_setr_ps(x, 0.5f, 0.25f, 1.0f), gamma));
            expect_pow(lanes[0], x, gamma);
            // a special lane sends its neighbours down the slow path, with the same results
            expect_pow(lanes[1], 0.5f, gamma);
            expect_pow(lanes[2], 0.25f, gamma);
        }
}

// A 3 x 2 float image whose texel (x, y) holds x + 10 y in every channel, read at gamma 1.
float lookup(float u, float v, texel_addressing addressing, float gamma = 1.0f)
{
    // The node is static, so the image is built on the first call and shared by all later ones,
    // and it stays alive while its store is being read.
    static const auto node = float_texture(3, 2, {0, 0, 0, 1, 1, 1, 2, 2, 2, 10, 10, 10, 11, 11, 11, 12, 12, 12});
    return filtered_texel(imp_of<rgb32f_pixel_t>(node).image(), gamma, u, v, addressing).x;
}

TEST(TexelLookup, AddressingAndFilter)
{
    const auto planar = texel_addressing::planar, latlong = texel_addressing::latlong;
    struct case_t {
        const char* name;
        float u, v;
        texel_addressing addressing;
        float expected;
    };
    // A coordinate is reduced to its fraction and then multiplied by size - 1: u = 0.25 gives 0.25
    // * 2 = 0.5, halfway between texels 0 and 1. u = 1 has the fraction 0 and reads column 0,
    // whereas the fraction of -1e-9 rounds to 1.0f and lands exactly on column 2. Lat-long clamps
    // v instead of repeating it, so v = 7 at u = 0.5 reads 1 + 10 = 11.
    const case_t cases[] = {
        {"origin", 0.0f, 0.0f, planar, 0.0f},
        {"u maps onto W - 1 texels", 0.25f, 0.0f, planar, 0.5f},
        {"u = 1 reads column 0", 1.0f, 0.0f, planar, 0.0f},
        {"u just below 1 reads the last column", 0.99999f, 0.0f, planar, 1.99998f},
        {"a tiny negative u rounds to the last column alone", -1e-9f, 0.0f, planar, 2.0f},
        {"u repeats", 2.25f, 0.0f, planar, 0.5f},
        {"v blends rows", 0.0f, 0.5f, planar, 5.0f},
        {"planar v = 1 reads row 0", 0.0f, 1.0f, planar, 0.0f},
        {"lat-long v below 0 reads row 0", 0.5f, -0.3f, latlong, 1.0f},
        {"lat-long v = 1 reads the last row", 0.5f, 1.0f, latlong, 11.0f},
        {"lat-long v above 1 reads the last row", 0.5f, 7.0f, latlong, 11.0f},
        {"lat-long NaN v reads the last row", 0.5f, nan_value, latlong, 11.0f},
        {"lat-long u still repeats", 1.25f, 0.0f, latlong, 0.5f},
    };
    for (const case_t& c : cases)
        EXPECT_NEAR(lookup(c.u, c.v, c.addressing), c.expected, 1e-4f) << c.name;
    // Only the lat-long clamp turns a NaN into a valid row. A NaN in u, or in a planar v, has to
    // come out as NaN.
    EXPECT_TRUE(std::isnan(lookup(nan_value, 0.0f, planar)));
    EXPECT_TRUE(std::isnan(lookup(0.0f, nan_value, planar)));
    // The order of filter and power is visible here: blending 0 and 1 gives 0.5, whose square is
    // 0.25. Squaring the texels first would leave 0 and 1 and blend them to 0.5.
    EXPECT_NEAR(lookup(0.25f, 0.0f, planar, 2.0f), 0.25f, 1e-6f) << "the power follows the filter";
}

TEST(TexelLookup, GammaOneLeavesValuesAndOneTexelFillsTheSquare)
{
    // With one texel, size - 1 is 0, so each coordinate lands on that texel. The values lie
    // outside 0 to 1 on purpose: at gamma 1 they must come back exactly, with neither clamping nor
    // rounding.
    auto node = float_texture(1, 1, {3.5f, -0.5f, 0.25f});
    const auto& image = imp_of<rgb32f_pixel_t>(node).image();
    for (float u : {0.0f, 0.3f, -7.5f, 1.0f}) {
        const vector4_t c = filtered_texel(image, 1.0f, u, 0.7f, texel_addressing::planar);
        EXPECT_EQ(c.x, 3.5f);
        EXPECT_EQ(c.y, -0.5f);
        EXPECT_EQ(c.z, 0.25f);
    }
    const vector4_t powered = filtered_texel(image, 2.2f, 0.5f, 0.5f, texel_addressing::planar);
    EXPECT_TRUE(std::isnan(powered.y)) << "a negative value to a fractional power";
}

// The node's readings are the filtered texel through the plug sources and the RGB conversions.
TEST(TexelLookup, NodeReadingsCombineScaleMappingAndConversion)
{
    auto node = float_texture(2, 2, {0.2f, 0.4f, 0.6f, 0.8f, 0.1f, 0.3f, 0.5f, 0.5f, 0.5f, 0.9f, 0.7f, 0.1f}, 2.2f);
    node->update(nullptr, false);
    const auto& imp = imp_of<rgb32f_pixel_t>(node);
    const context_at_t at(spread(420.0f, 680.0f));
    const point_2d_t p{{0.3f, 0.8f}};
    const vector4_t c = filtered_texel(imp.image(), 2.2f, p[0], p[1], texel_addressing::planar);
    const vector4_t l = filtered_texel(imp.image(), 2.2f, p[0], p[1], texel_addressing::latlong);
    const spectral_value_t white_r = rgb_to_spectrum_basis1(at.context, 1, 1, 1);
    const spectral_value_t white_i = rgb_to_spectrum_basis2(at.context, 1, 1, 1);
    const spectral_value_t planar_i = iface::query<i_2d_spectrum_t>(node)->evaluate_illuminant(p, at.context);
    const spectral_value_t planar_r = iface::query<i_2d_spectrum_t>(node)->evaluate_reflectance(p, at.context);
    const spectral_value_t latlong_i = iface::query<i_latlong_spectrum_t>(node)->evaluate_illuminant(p, at.context);
    // The white scale is converted with basis1 in all three expectations, the illuminant ones
    // included. Only the conversion of the texel's colour changes with the kind of reading.
    const spectral_value_t expected_i = white_r * rgb_to_spectrum_basis2(at.context, c.x, c.y, c.z);
    const spectral_value_t expected_r = white_r * rgb_to_spectrum_basis1(at.context, c.x, c.y, c.z);
    const spectral_value_t expected_l = white_r * rgb_to_spectrum_basis2(at.context, l.x, l.y, l.z);
    for (int i = 0; i < lanes; ++i) {
        EXPECT_FLOAT_EQ(planar_i[i], expected_i[i]);
        EXPECT_FLOAT_EQ(planar_r[i], expected_r[i]);
        EXPECT_FLOAT_EQ(latlong_i[i], expected_l[i]);
    }
    // The planar numeric reading multiplies two separate luminances, with the texel's taken
    // directly from its RGB values. The numeric reading at a hit works differently: it takes the
    // luminance of the multiplied spectra.
    EXPECT_FLOAT_EQ(iface::query<i_2d_numeric_t>(node)->evaluate(p, at.context),
                    spectral_luminance(white_i, at.context) * rgb_luminance(c));
    // The RGB reading bypasses both the scale and the spectral conversion, so it equals the
    // filtered texel exactly.
    const vector4_t colour = iface::query<i_2d_rgb_color_t>(node)->color(p);
    EXPECT_EQ(colour.x, c.x);
    EXPECT_EQ(colour.z, c.z);
}

// --- at a hit ---

surface_hit_t hit_at(float u, float v)
{
    // Value initialization zeroes the other members of the hit. The default UV mapping needs just
    // the two texture coordinates.
    surface_hit_t hit{};
    hit.tex_u = u;
    hit.tex_v = v;
    return hit;
}

TEST(SurfaceLookup, GradientIsAForwardDifferenceTimesTheTexelSize)
{
    const context_at_t at(spread(400.0f, 700.0f));
    const float scale = spectral_luminance(rgb_to_spectrum_basis2(at.context, 1, 1, 1), at.context);
    struct case_t {
        const char* name;
        std::uint32_t width;
        std::vector<unsigned char> texels;
        float u, v;
        float gs, gt;
    };
    // a step of one level (1/255) to the right on every channel: luminance 1/255
    const float step = 1.0f / 255;
    // Both rows of each ramp are equal, so the expected derivative in t is 0 and only columns
    // contribute.
    const std::vector<unsigned char> ramp2 = {10, 10, 10, 11, 11, 11, 10, 10, 10, 11, 11, 11};
    const std::vector<unsigned char> ramp4 = {10, 10, 10, 11, 11, 11, 12, 12, 12, 13, 13, 13,
                                              10, 10, 10, 11, 11, 11, 12, 12, 12, 13, 13, 13};
    const std::vector<unsigned char> flat = std::vector<unsigned char>(12, 77);
    // The difference to the right-hand neighbour is multiplied by 1/width: one level gives step *
    // 0.5 on two columns and step * 0.25 on four. At u = -1e-9 the lookup is in the last column,
    // whose neighbour wraps to the first, so the difference is 10 - 13 = -3 levels. The steps are
    // linear although the textures have a gamma of 2.2, so gamma does not enter the gradient.
    const case_t cases[] = {
        {"one step on two columns", 2, ramp2, 0.2f, 0.3f, step * 0.5f * scale, 0.0f},
        {"the same picture twice as wide: half", 4, ramp4, 0.1f, 0.3f, step * 0.25f * scale, 0.0f},
        {"the same anywhere in one cell", 4, ramp4, 0.3f, 0.9f, step * 0.25f * scale, 0.0f},
        {"last column against the first", 4, ramp4, -1e-9f, 0.3f, -3 * step * 0.25f * scale, 0.0f},
        {"constant", 2, flat, 0.6f, 0.6f, 0.0f, 0.0f},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        auto node = texture_with<rgb8_pixel_t>(c.width, 2, c.texels, 2.2f);
        node->update(nullptr, false);
        const gradient_t g = iface::query<i_surface_numeric_t>(node)->gradient(hit_at(c.u, c.v), at.context);
        EXPECT_NEAR(g[0], c.gs, 1e-6f);
        EXPECT_NEAR(g[1], c.gt, 1e-6f);
    }
}

TEST(SurfaceLookup, NormalIsReadLinearlyAndGammaChangesOnlyTheValue)
{
    const context_at_t at(spread(400.0f, 700.0f));
    // A channel c becomes the component 2c - 1: 128/255 gives 0.0039216 and 255/255 gives 1. Two
    // nodes with the same texel and different gammas show that the normal ignores gamma.
    auto node = texture_with<rgb8_pixel_t>(1, 1, {128, 128, 255}, 2.2f);
    auto linear = texture_with<rgb8_pixel_t>(1, 1, {128, 128, 255}, 1.0f);
    node->update(nullptr, false);
    linear->update(nullptr, false);
    const vector4_t n = iface::query<i_surface_normal_t>(node)->normal(hit_at(0.4f, 0.4f), at.context);
    EXPECT_NEAR(n.x, 0.0039216f, 1e-6f);
    EXPECT_NEAR(n.y, 0.0039216f, 1e-6f);
    EXPECT_FLOAT_EQ(n.z, 1.0f);
    const vector4_t n1 = iface::query<i_surface_normal_t>(linear)->normal(hit_at(0.4f, 0.4f), at.context);
    EXPECT_EQ(n.x, n1.x);
    const float value = iface::query<i_surface_numeric_t>(node)->evaluate(hit_at(0.4f, 0.4f), at.context);
    const float value1 = iface::query<i_surface_numeric_t>(linear)->evaluate(hit_at(0.4f, 0.4f), at.context);
    // Gamma 2.2 takes 0.502 down to about 0.22 in red and green while blue stays at 1, so the
    // numeric value must drop clearly and not just by rounding.
    EXPECT_LT(value, value1 * 0.9f);
    const spectral_value_t s = iface::query<i_surface_spectrum_t>(node)->evaluate_reflectance(hit_at(0.4f, 0.4f), at.context);
    const vector4_t c = filtered_texel(imp_of<rgb8_pixel_t>(node).image(), 2.2f, 0.4f, 0.4f, texel_addressing::planar);
    const spectral_value_t expected =
        rgb_to_spectrum_basis1(at.context, 1, 1, 1) * rgb_to_spectrum_basis1(at.context, c.x, c.y, c.z);
    for (int i = 0; i < lanes; ++i)
        EXPECT_FLOAT_EQ(s[i], expected[i]);
    // Numeric evaluation at a hit goes through spectra: the scale converted with basis1 times the
    // texel converted with basis2, and only then the luminance. The reflectance reading above uses
    // basis1 for both factors.
    EXPECT_FLOAT_EQ(value, spectral_luminance(rgb_to_spectrum_basis1(at.context, 1, 1, 1) *
                                                  rgb_to_spectrum_basis2(at.context, c.x, c.y, c.z),
                                              at.context));
}

} // namespace
