// The imaging node classes through their public interfaces: registration, stored form, updates passed down
// a chain, and the pixels of each node against the tables of its class.
#include <cmath>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/framework/class_table.h"
#include "core/imaging/extract_output_image.h"
#include "core/imaging/image_luminance.h"
#include "core/imaging/image_save.h"
#include "core/imaging/image_sum.h"
#include "core/imaging/imaging_testing.h"
#include "core/imaging/ldr_imager.h"
#include "core/imaging/linear_tone_mapping.h"
#include "core/imaging/null_output_list.h"
#include "core/imaging/reinhard_tone_mapping.h"
#include "core/imaging/rgba_combine.h"
#include "core/values/rgb_color.h"

namespace {

using namespace imaging_testing;
using ::testing::ElementsAre;
using ::testing::Pointwise;
using ::testing::FloatNear;
using boost::posix_time::ptime;

// default_source(value) only gives a factory; the second pair of parentheses calls it and makes
// the node.
iptr<api::i_node1_t> float_node(float value) { return quorvel::float_t::default_source(value)(); }
iptr<api::i_node1_t> text_node(const std::string& text) { return string_t::default_source(text)(); }

// The tests use only the order and equality of these times, and negative seconds give earlier
// ones.
ptime at(int seconds) { return ptime(boost::gregorian::date(2026, 12, 17)) + boost::posix_time::seconds(seconds); }

// A class added here is put through the registration, stored form and output list tests. The
// classes without the imaging category, such as NullOutputImage, are left out and added by the
// tests that need them.
const iface::guid_t imaging_classes[] = {api::clsids::ExtractOutputImage, clsids::ImageLuminance, clsids::ImageSum,
                                         clsids::LinearToneMapping,       clsids::ReinhardToneMapping,
                                         clsids::ImageSave,               clsids::RGBACombine};

TEST(ImagingClasses, RegisteredWithTheirInterfacesAndTheImagingMarker)
{
    auto registry = imaging_testing::registry();
    for (const iface::guid_t& clsid : imaging_classes) {
        const auto& info = registry->class_info(clsid);
        const auto& ids = iface::any_map_get<const iface::guid_set&>(info, "supported_interfaces");
        // The sets must be equal, so an additional id fails as much as a lacking one.
        EXPECT_EQ(ids, imaging_interfaces()) << iface::any_map_get<std::string>(info, "class_name");
        iptr<api::i_node1_t> node;
        ASSERT_TRUE(registry->create(clsid, nullptr, nullptr, api::i_node1_t::iid, node.slot()));
        iptr<iface::i_unknown_t> marker;
        // The category id is listed in the class information but refused by the object. It sorts
        // classes and is not an interface that can be asked for.
        EXPECT_FALSE(node->query_interface(api::iids::i_imaging_t, marker.slot()));
        for (const iface::guid_t& id : {api::i_output_t::iid, quorvel::i_output_t::iid, api::i_output_image_t::iid,
                                        api::i_output_list_t::iid, iface::i_serializable_t::iid})
            EXPECT_TRUE(iface::query<iface::i_unknown_t>(node)->query_interface(id, marker.slot()));
        // with an outer object only i_unknown_t may be asked for
        iptr<api::i_node1_t> inner;
        // The node serves as the outer object here, and the request for i_node1_t must fail
        // although the same request without an outer object succeeded above.
        EXPECT_FALSE(registry->create(clsid, node, nullptr, api::i_node1_t::iid, inner.slot()));
    }
    const auto& null_ids =
        iface::any_map_get<const iface::guid_set&>(registry->class_info(clsids::NullOutputImage), "supported_interfaces");
    // The null image answers as an output image but does not carry the category, which is why it
    // is not in imaging_classes.
    EXPECT_EQ(null_ids.count(api::iids::i_imaging_t), 0u);
    EXPECT_EQ(null_ids.count(api::i_output_image_t::iid), 1u);
}

TEST(ImagingClasses, SaveLoadSaveKeepsTheStoredGraph)
{
    auto registry = imaging_testing::registry();
    std::vector<iface::guid_t> classes(std::begin(imaging_classes), std::end(imaging_classes));
    classes.insert(classes.end(), {clsids::NullOutputImage, clsids::NullOutputList, clsids::LDRImager});
    for (const iface::guid_t& clsid : classes) {
        iptr<api::i_node1_t> node;
        ASSERT_TRUE(registry->create(clsid, nullptr, nullptr, api::i_node1_t::iid, node.slot()));
        // Both graphs are updated before their stored forms are compared, so the texts describe
        // nodes in the same state.
        node->update(nullptr, false);
        const std::string first = stored(node);
        auto loaded = round_trip(node);
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->plugs().size(), node->plugs().size());
        loaded->update(nullptr, false);
        // Compared inside EXPECT_TRUE so that a failure prints the class name and not two complete
        // stored graphs.
        EXPECT_TRUE(stored(loaded) == first) << iface::any_map_get<std::string>(registry->class_info(clsid), "class_name");
    }
}

// The stored time starts at negative infinity, so the first pass gets through and sets it. The
// second has an equal time and the third an earlier one; neither is new, and both are dropped
// before the callbacks.
TEST(ImagingBase, DeliversEachPassOnceAndOtherKindsAlways)
{
    auto node = make<null_output_image_t>();
    auto output = iface::query<api::i_output_t>(node);
    auto internal = iface::query<quorvel::i_output_t>(node);
    std::vector<int> calls;
    output->add_update_callback([&](api::i_output_t::UpdateType kind, const ptime&) { calls.push_back(kind); });
    internal->update(api::i_output_t::pass_finished, at(-1000000)); // a fresh node takes any time
    internal->update(api::i_output_t::pass_finished, at(-1000000)); // the same pass again
    internal->update(api::i_output_t::pass_finished, at(-2000000)); // an older one
    // Only kind 0 is checked against the stored time, so this call is delivered although it is the
    // oldest of all. It does not store its time either, which the last expectation confirms.
    internal->update(api::i_output_t::UpdateType(1), at(-5000000));
    EXPECT_THAT(calls, ElementsAre(0, 1));
    EXPECT_EQ(imp_of<null_output_image_imp_t>(node).last_update(), at(-1000000));
}

TEST(ImagingBase, OutputListIsTheNodeItselfUnderOut)
{
    for (const iface::guid_t& clsid : imaging_classes) {
        iptr<api::i_node1_t> node;
        ASSERT_TRUE(registry()->create(clsid, nullptr, nullptr, api::i_node1_t::iid, node.slot()));
        const auto outputs = iface::query<api::i_output_list_t>(node)->get_outputs();
        ASSERT_EQ(outputs.size(), 1u);
        // The list holds an i_output_t pointer and the test an i_node1_t pointer to the same
        // object. Such pointers may differ in address, so the controlling objects are compared.
        EXPECT_EQ(iface::identity(outputs.at("out")), iface::identity(node));
    }
}

// A stand-in output list (a renderer's) feeding Extract, then LinearToneMapping, then ImageSum, which also
// takes the extract node: one pass reaches the output image's viewers first (the render loop's call), then
// each node once, each after the node that feeds it.
TEST(ImagingBase, PassesUpdatesDownAChainInOrder)
{
    auto list = make<test_list_t>();
    auto output = make_image(4, 4, api::layout_rgba, constant(1, 1, 1, 1));
    // The name has to match the "output id" text below exactly, or the extract node finds no
    // output and the chain has no image.
    imp_of<test_list_imp_t>(list).outputs.emplace("beauty(rgba)", iface::query<api::i_output_t>(output));
    auto extract = make<extract_output_image_t>();
    connect(extract, "output list", list);
    connect(extract, "output id", text_node("beauty(rgba)"));
    auto linear = make<linear_tone_mapping_t>();
    connect(linear, "input image", extract);
    auto sum = make<image_sum_t>();
    connect(sum, "input images", linear);
    // a second path from the extract node into the sum: the pass still arrives once
    connect(sum, "input images", extract);
    // Updating the last node brings its sources up to date first. Evaluation also sets each node's
    // stored time back to negative infinity, so the pass at at(0) below counts as new everywhere.
    sum->update(nullptr, false);

    std::vector<std::string> log;
    // The name is captured by value because the parameter ends with this call, while the log is
    // captured by reference and collects the entries of all four callbacks. The callback ids are
    // dropped, so the listeners stay for the rest of the test.
    auto listen = [&](const iptr<api::i_node1_t>& node, std::string name) {
        iface::query<api::i_output_t>(node)->add_update_callback(
            [&log, name](api::i_output_t::UpdateType, const ptime&) { log.push_back(name); });
    };
    listen(output, "output");
    listen(extract, "extract");
    listen(linear, "linear");
    listen(sum, "sum");
    // the render loop: the output images' callbacks, then the nodes it feeds
    iface::query<quorvel::i_output_t>(output)->update(api::i_output_t::pass_finished, at(0));
    // The extract node calls its listeners, stores the time and passes the update to linear and
    // sum; linear passes it to sum again. The second arrival at sum has the same time and is
    // dropped, so the log has four entries and not five.
    iface::query<quorvel::i_output_t>(extract)->update(api::i_output_t::pass_finished, at(0));
    // siblings come in the order of their plugs' addresses: the sum may hear from the extract node first
    ASSERT_EQ(log.size(), 4u);
    // Only these two positions are fixed, by the order of the two calls above.
    EXPECT_THAT(std::vector<std::string>(log.begin(), log.begin() + 2), ElementsAre("output", "extract"));
    EXPECT_THAT(std::vector<std::string>(log.begin() + 2, log.end()), ::testing::UnorderedElementsAre("linear", "sum"));
}

// ---- NullOutputImage, NullOutputList, LDRImager ----------------------------------------------------------

TEST(NullOutputs, ImageOfZerosAndAnEmptyList)
{
    // The node is never updated in this test: size, layout and pixels must be right from the
    // start.
    auto node = make<null_output_image_t>();
    auto image = iface::query<api::i_output_image_t>(node);
    EXPECT_EQ(image->get_size(), (sml::int2{{128, 128}}));
    EXPECT_EQ(image->get_channel_type(), 0);
    EXPECT_EQ(image->get_pixel_layout(), 2);
    // a region larger than the image reads zeros everywhere
    auto region = iface::query<quorvel::i_output_image_region_t>(image->create_region({{0, 0}}, {{300, 200}}, {{300, 200}}));
    // The buffer starts at 5, so a float that the read skips shows up as a failure.
    std::vector<float> tile(16 * 16 * 4, 5.0f);
    // The corners are inclusive, so 280 to 295 and 180 to 195 make 16 x 16 pixels, outside the 128
    // x 128 image but inside the region. The stride of 256 bytes is 16 pixels of four 4-byte
    // floats.
    region->read_rgba(0, {{280, 180}}, {{295, 195}}, 16 * 16, tile.data());
    for (float v : tile)
        EXPECT_EQ(v, 0.0f);
    region->read_gray(0, {{3, 3}}, {{2, 3}}, 64, tile.data()); // an empty row writes nothing
    EXPECT_EQ(tile[0], 0.0f);
    EXPECT_TRUE(iface::query<api::i_output_list_t>(make<null_output_list_t>())->get_outputs().empty());
    EXPECT_EQ(iface::any_map_get<std::string>(*node->metadata(), "desc"), "Imaging node without any image. ");
}

TEST(LDRImager, AnswersTheImagerInterfaceButNotTheCategory)
{
    auto node = make<ldr_imager_t>();
    EXPECT_TRUE(node->plugs().empty());
    EXPECT_TRUE(iface::any_map_get<const iface::any_map&>(*node->metadata(), "plug_info").empty());
    // Two different ids are involved: the node answers the interface i_imager_t, but refuses the
    // category id api::iids::i_imager_t, which appears only in its class information.
    EXPECT_TRUE(iface::query<i_imager_t>(node));
    iptr<iface::i_unknown_t> marker;
    EXPECT_FALSE(node->query_interface(api::iids::i_imager_t, marker.slot()));
    // The registry is held in a local because info refers into what it returns.
    const auto classes = registry();
    const auto& info = classes->class_info(clsids::LDRImager);
    EXPECT_FALSE(info.count("ui-name"));
    EXPECT_EQ(iface::any_map_get<const iface::guid_set&>(info, "supported_interfaces").count(api::iids::i_imager_t), 1u);
}

// ---- ExtractOutputImage -------------------------------------------------------------------------------------

TEST(ExtractOutputImage, UnconnectedFindsNoOutput)
{
    auto node = make<extract_output_image_t>();
    auto image = iface::query<api::i_output_image_t>(node);
    // Each round checks first and updates afterwards, so the first round sees the fresh node and
    // the second sees it after one update. The answers must not change.
    for (int updated = 0; updated < 2; ++updated) {
        EXPECT_EQ(image->get_size(), (sml::int2{{0, 0}}));
        EXPECT_EQ(image->get_channel_type(), 2);
        EXPECT_EQ(image->get_pixel_layout(), 3);
        node->update(nullptr, false);
    }
    // Plugs that nobody connected still have sources: a default output list and the default name
    // "output". The node finds nothing because that list has no output of this name.
    EXPECT_TRUE(iface::query<api::i_output_list_t>(source_of<iface::i_unknown_t>(node, "output list")));
    EXPECT_EQ(source_of<i_string_t>(node, "output id")->value(), "output");
}

TEST(ExtractOutputImage, MatchesTheOutputNameExactly)
{
    auto list = make<test_list_t>();
    auto beauty = make_image(64, 48, api::layout_rgb, constant(1, 1, 1, 1));
    imp_of<test_list_imp_t>(list).outputs.emplace("beauty(rgb)", iface::query<api::i_output_t>(beauty));
    auto node = make<extract_output_image_t>();
    connect(node, "output list", list);
    // The first name matches and the later ones do not. As the same node is used throughout, the
    // second round also shows that a miss lets go of the image found before. The variants rule out
    // ignoring case, trimming blanks and matching a prefix.
    for (const char* name : {"beauty(rgb)", "Beauty(rgb)", "beauty(rgb) ", "beauty", ""}) {
        connect(node, "output id", text_node(name));
        node->update(nullptr, false);
        const bool found = std::string(name) == "beauty(rgb)";
        auto image = iface::query<api::i_output_image_t>(node);
        EXPECT_EQ(image->get_size(), found ? (sml::int2{{64, 48}}) : (sml::int2{{0, 0}})) << name;
        EXPECT_EQ(image->get_pixel_layout(), found ? 1 : 3) << name;
    }
}

TEST(ExtractOutputImage, ScalesColourAndAlpha)
{
    struct row_t {
        std::int32_t layout;
        std::vector<float> expected;
    };
    // The gray value is the luminance of the colour scale: 0.212671 x 2 + 0.71516 x 1 + 0.072169 x
    // 0.5 = 1.1765865. The alpha scale of 0.25 shows only in the layout that has an alpha.
    const row_t rows[] = {{api::layout_rgba, {2, 1, 0.5f, 0.25f}}, {api::layout_rgb, {2, 1, 0.5f}}, {api::layout_gray, {1.1765865f}}};
    for (const row_t& row : rows) {
        auto list = make<test_list_t>();
        auto source = make_image(3, 3, row.layout, constant(1, 1, 1, 1));
        imp_of<test_list_imp_t>(list).outputs.emplace("x", iface::query<api::i_output_t>(source));
        auto node = make<extract_output_image_t>();
        connect(node, "output list", list);
        connect(node, "output id", text_node("x"));
        iptr<api::i_node1_t> color;
        // The node raises the colour to the power 2.2 before scaling. The parameter therefore
        // holds 2 and 0.5 to the power 1 / 2.2, which come back as factors of 2 and 0.5.
        ASSERT_TRUE(rgb_spectrum_t::create(nullptr, sml::float3{{std::pow(2.0f, 1 / 2.2f), 1.0f, std::pow(0.5f, 1 / 2.2f)}},
                                           api::i_node1_t::iid, color.slot()));
        connect(node, "color scale", color);
        connect(node, "alpha scale", float_node(0.25f));
        node->update(nullptr, false);
        const auto pixels = fill_floats(node, row.layout);
        // The image is constant, so the first pixel stands for the rest.
        EXPECT_THAT(std::vector<float>(pixels.begin(), pixels.begin() + row.expected.size()),
                    Pointwise(FloatNear(1e-5f), row.expected))
            << row.layout;
    }
}

TEST(ExtractOutputImage, RegionWithoutSourceReadsZerosAndHoldsItsNode)
{
    iptr<api::i_output_image_region_t> region;
    {
        // The node is declared in an inner block so that the test's only reference to it ends
        // before the region is read.
        auto node = make<extract_output_image_t>();
        node->update(nullptr, false);
        region = iface::query<api::i_output_image_t>(node)->create_region({{0, 0}}, {{5, 5}}, {{5, 5}});
    }
    // the node is gone from the test's hands; the region keeps it alive and reads zeros
    auto reads = iface::query<quorvel::i_output_image_region_t>(region);
    std::vector<float> pixels(25 * 4, 9.0f);
    reads->begin(1, region_tile_size);
    // Five pixels of 16 bytes make the 80-byte stride. The buffer was filled with 9, so each zero
    // found below was written by this call.
    reads->read_rgba(0, {{0, 0}}, {{4, 4}}, 5 * 16, pixels.data());
    reads->end();
    for (float v : pixels)
        EXPECT_EQ(v, 0.0f);
}

// ---- ImageLuminance ------------------------------------------------------------------------------------------

TEST(ImageLuminance, WeightsOfEachLayout)
{
    struct row_t {
        std::int32_t layout;
        std::array<float, 4> pixel;
        float expected;
    };
    // The first three rows isolate one weight each, and the fourth shows that they add up to 1.
    // The mixed colour gives 0.1063355 + 0.17879 + 0.072169 = 0.3572945, and an alpha of 0 does
    // not change it. The 9s in the gray row must not reach the result.
    const row_t rows[] = {
        {api::layout_rgb, {1, 0, 0, 0}, 0.212671f},  {api::layout_rgb, {0, 1, 0, 0}, 0.71516f},
        {api::layout_rgb, {0, 0, 1, 0}, 0.072169f},  {api::layout_rgb, {1, 1, 1, 0}, 1.0f},
        {api::layout_rgb, {0.5f, 0.25f, 1, 0}, 0.3572945f}, {api::layout_rgba, {0.5f, 0.25f, 1, 0}, 0.3572945f},
        {api::layout_gray, {0.75f, 9, 9, 9}, 0.75f},
    };
    for (const row_t& row : rows) {
        auto node = make<image_luminance_t>();
        connect(node, "input image", make_image(17, 5, row.layout, constant(row.pixel[0], row.pixel[1], row.pixel[2], row.pixel[3])));
        node->update(nullptr, false);
        auto image = iface::query<api::i_output_image_t>(node);
        EXPECT_EQ(image->get_pixel_layout(), 0);
        EXPECT_EQ(image->get_size(), (sml::int2{{17, 5}}));
        for (float v : fill_floats(node, api::layout_gray))
            ASSERT_FLOAT_EQ(v, row.expected);
    }
}

TEST(ImageLuminance, UnconnectedIsANullImageAfterItsFirstUpdate)
{
    auto node = make<image_luminance_t>();
    auto image = iface::query<api::i_output_image_t>(node);
    EXPECT_EQ(image->get_size(), (sml::int2{{0, 0}}));
    // Before the first update the node has taken no input image, so it returns null and not a
    // region of zeros. Callers have to check for that.
    EXPECT_FALSE(image->create_region({{0, 0}}, {{1, 1}}, {{1, 1}}));
    node->update(nullptr, false);
    // The update brings in the default source of the plug, and the node takes its size of 128 x
    // 128 from there.
    EXPECT_EQ(image->get_size(), (sml::int2{{128, 128}}));
    for (float v : fill_floats(node, api::layout_gray))
        ASSERT_EQ(v, 0.0f);
}

// ---- ImageSum --------------------------------------------------------------------------------------------------

TEST(ImageSum, WidestLayoutAndSums)
{
    struct input_t {
        std::int32_t layout;
        std::array<float, 4> pixel;
    };
    struct row_t {
        std::vector<input_t> inputs;
        std::int32_t layout;
        std::vector<float> expected;
    };
    // The result has the layout of the input with the most channels, in whichever position it
    // comes. A gray input adds its value to each colour channel and 1 to alpha: with gray 0.5 and
    // alpha 0.4 the sums are 0.1 + 0.5 = 0.6 and 0.4 + 1 = 1.4.
    const std::vector<row_t> rows = {
        {{{api::layout_rgb, {0.1f, 0.2f, 0.3f, 0}}, {api::layout_rgb, {1, 2, 3, 0}}}, api::layout_rgb, {1.1f, 2.2f, 3.3f}},
        {{{api::layout_gray, {0.5f}}, {api::layout_gray, {0.25f}}}, api::layout_gray, {0.75f}},
        {{{api::layout_gray, {0.5f}}, {api::layout_rgba, {0.1f, 0.2f, 0.3f, 0.4f}}}, api::layout_rgba, {0.6f, 0.7f, 0.8f, 1.4f}},
        {{{api::layout_gray, {0.5f}}, {api::layout_rgb, {0.1f, 0.2f, 0.3f}}}, api::layout_rgb, {0.6f, 0.7f, 0.8f}},
        {{{api::layout_rgba, {0.1f, 0.2f, 0.3f, 0.4f}}}, api::layout_rgba, {0.1f, 0.2f, 0.3f, 0.4f}},
    };
    for (const row_t& row : rows) {
        auto node = make<image_sum_t>();
        for (const input_t& input : row.inputs)
            connect_more(node, make_image(40, 30, input.layout, constant(input.pixel[0], input.pixel[1], input.pixel[2], input.pixel[3])));
        node->update(nullptr, false);
        auto image = iface::query<api::i_output_image_t>(node);
        EXPECT_EQ(image->get_pixel_layout(), row.layout);
        EXPECT_EQ(image->get_size(), (sml::int2{{40, 30}}));
        const auto pixels = fill_floats(node, row.layout);
        // Compares the last pixel, the one farthest from the origin, so a fill that stops early is
        // noticed.
        EXPECT_THAT(std::vector<float>(pixels.end() - row.expected.size(), pixels.end()),
                    Pointwise(FloatNear(1e-6f), row.expected));
    }
}

TEST(ImageSum, DisagreeingOrMissingInputsGiveGrayZeros)
{
    // The two sizes come in both orders, so neither the first nor the larger input may decide the
    // result. In the last case the extract node has no source and reports 0 x 0, which disagrees
    // with 320 x 240.
    std::vector<std::vector<iptr<api::i_node1_t>>> cases = {
        {},
        {make_image(640, 480, api::layout_rgb, constant(1, 1, 1, 1)), make_image(320, 240, api::layout_rgb, constant(1, 1, 1, 1))},
        {make_image(320, 240, api::layout_rgb, constant(1, 1, 1, 1)), make_image(640, 480, api::layout_rgb, constant(1, 1, 1, 1))},
        {make<extract_output_image_t>(), make_image(320, 240, api::layout_rgb, constant(1, 1, 1, 1))},
    };
    for (const auto& inputs : cases) {
        auto node = make<image_sum_t>();
        for (const auto& input : inputs) {
            // The inputs are brought up to date before they are connected, so the sum meets them
            // in their final state.
            input->update(nullptr, false);
            connect_more(node, input);
        }
        node->update(nullptr, false);
        auto image = iface::query<api::i_output_image_t>(node);
        EXPECT_EQ(image->get_size(), (sml::int2{{128, 128}}));
        EXPECT_EQ(image->get_pixel_layout(), 0);
        for (float v : fill_floats(node, api::layout_gray))
            ASSERT_EQ(v, 0.0f);
    }
}

// ---- LinearToneMapping --------------------------------------------------------------------------------------------

TEST(LinearToneMapping, ScaleFromExposureRelation)
{
    // The arguments are exposure E, sensitivity S, f-stop N and gamma. E / N² x S x 0.65 / 10
    // gives 8.2908, and multiplying by 0.4627451 to the power 2.2, or 0.18354899, gives 1.521771.
    // The next line checks that power on its own.
    EXPECT_NEAR(linear_tone_scale(10.0f, 100.0f, 2.8f, 2.2f), 1.5217710f, 1e-6f);
    EXPECT_NEAR(std::pow(0.4627451f, 2.2f), 0.18354899f, 1e-7f);
    // Gamma 0 turns the power into 1 and leaves the plain exposure term: 3 / 4 x 50 x 0.065 =
    // 2.4375.
    EXPECT_FLOAT_EQ(linear_tone_scale(3.0f, 50.0f, 2.0f, 0.0f), ((3.0f / 4.0f) * 50.0f * 0.65f) / 10.0f);
}

TEST(LinearToneMapping, ScalesColourButNotAlpha)
{
    // gamma 0 and E = 20 / 0.65, S = 1, N = 1 give scale 2
    struct row_t {
        std::int32_t layout;
        std::vector<float> expected;
    };
    const row_t rows[] = {{api::layout_rgba, {2, 4, 6, 0.5f}}, {api::layout_rgb, {2, 4, 6}}, {api::layout_gray, {0.5f}}};
    for (const row_t& row : rows) {
        auto node = make<linear_tone_mapping_t>();
        // Gray is scaled like a colour: 0.25 x 2 = 0.5. In the four-float layout the alpha is 0.5
        // before and after.
        const float first = row.layout == api::layout_gray ? 0.25f : 1.0f;
        connect(node, "input image", make_image(5, 5, row.layout, constant(first, 2, 3, 0.5f)));
        connect(node, "exposure", float_node(20.0f / 0.65f));
        connect(node, "sensitivity", float_node(1.0f));
        connect(node, "fstop", float_node(1.0f));
        connect(node, "gamma", float_node(0.0f));
        node->update(nullptr, false);
        const auto pixels = fill_floats(node, row.layout);
        EXPECT_THAT(std::vector<float>(pixels.begin(), pixels.begin() + row.expected.size()),
                    Pointwise(FloatNear(1e-5f), row.expected));
    }
}

TEST(LinearToneMapping, AFillKeepsTheScaleItBeganWith)
{
    auto node = make<linear_tone_mapping_t>();
    auto exposure = float_node(20.0f / 0.65f);
    connect(node, "input image", make_image(1, 1, api::layout_gray, constant(1, 0, 0, 0)));
    connect(node, "exposure", exposure);
    connect(node, "sensitivity", float_node(1.0f));
    connect(node, "fstop", float_node(1.0f));
    connect(node, "gamma", float_node(0.0f));
    node->update(nullptr, false);
    auto region = iface::query<quorvel::i_output_image_region_t>(
        iface::query<api::i_output_image_t>(node)->create_region({{0, 0}}, {{1, 1}}, {{1, 1}}));
    float value = 0.0f;
    region->begin(1, region_tile_size);
    // The parameter changes between begin and read. The read must still use the scale computed at
    // begin, or the tiles of one image could differ in brightness.
    iface::query<api::i_float_t>(exposure)->set_value(1000.0f);
    region->read_gray(0, {{0, 0}}, {{0, 0}}, 4, &value);
    region->end();
    EXPECT_NEAR(value, 2.0f, 1e-5f);
    // The same region begins again without an update of the node and now picks up the new
    // exposure: 1000 x 0.65 / 10 = 65. The parameter sources are thus read at each begin, not once
    // when the region is created.
    region->begin(1, region_tile_size);
    region->read_gray(0, {{0, 0}}, {{0, 0}}, 4, &value);
    region->end();
    EXPECT_NEAR(value, 65.0f, 1e-3f);
}

// ---- ReinhardToneMapping ------------------------------------------------------------------------------------------

TEST(ReinhardToneMapping, FactorsFromParametersAndMean)
{
    // The arguments are pre-scale, post-scale, burn, the sum of the luminances and their count.
    // The mean is 6 / 3 = 2, so k is 0.1 / 2, and w equals 1 / (0.1 x 1 x 0.75)² = 177.78.
    const auto defaults = reinhard_factors(1.0f, 1.0f, 0.75f, 6.0f, 3);
    EXPECT_NEAR(defaults.w, 177.77777f, 1e-3f);
    EXPECT_NEAR(defaults.k, 0.1f / 2.0f, 1e-7f);
    EXPECT_FLOAT_EQ(reinhard_factors(1, 1, 0.75f, 4.0f, 1).k, 0.1f / 4.0f); // a single pixel: N = 1 as is
    EXPECT_FLOAT_EQ(reinhard_factors(1, 1, 0.75f, 0.0f, 0).k, 0.1f);       // nothing positive: mean 1
    // Squaring would hide the sign of a negative pre-scale and give 177.78 again; the expected
    // value is the fixed 100000.
    EXPECT_FLOAT_EQ(reinhard_factors(-1, 1, 0.75f, 1.0f, 1).w, 100000.0f);
    // With a mean of 1, k is 0.1 x 10 x 2 = 2 and w is 1 / (0.1 x 10 x 0.5)² = 4. The first rows
    // of the next test use the same parameters.
    const auto sample = reinhard_factors(10, 2, 0.5f, 1.0f, 1);
    EXPECT_FLOAT_EQ(sample.k, 2.0f);
    EXPECT_FLOAT_EQ(sample.w, 4.0f);
}

TEST(ReinhardToneMapping, MapsPixelsByTheMeanOfTheirRegion)
{
    struct row_t {
        std::int32_t layout;
        std::array<float, 4> pixel;
        float pre, post, burn;
        std::vector<float> expected;
    };
    // A constant image has its own luminance as the mean, here 1 in the first four rows. With k =
    // 2 and w = 4 a value of 1 maps to 2 x (1 + 4 x 1) / (1 + 1) = 5. The fourth row gives 0.1 x
    // 178.7778 / 2 = 8.93889. A pre-scale of 0 makes the colour 0, yet alpha stays as it was.
    const row_t rows[] = {
        {api::layout_gray, {1, 0, 0, 0}, 10, 2, 0.5f, {5}},
        {api::layout_rgb, {1, 1, 1, 1}, 10, 2, 0.5f, {5, 5, 5}},
        {api::layout_rgba, {1, 1, 1, 0.5f}, 10, 2, 0.5f, {5, 5, 5, 0.5f}},
        {api::layout_gray, {1, 0, 0, 0}, 1, 1, 0.75f, {8.9388885f}},
        {api::layout_rgba, {3, 2, 1, 0.25f}, 0, 1, 0.75f, {0, 0, 0, 0.25f}},
    };
    for (const row_t& row : rows) {
        auto node = make<reinhard_tone_mapping_t>();
        connect(node, "input image", make_image(37, 21, row.layout, constant(row.pixel[0], row.pixel[1], row.pixel[2], row.pixel[3])));
        connect(node, "pre-scale", float_node(row.pre));
        connect(node, "post-scale", float_node(row.post));
        connect(node, "burn", float_node(row.burn));
        node->update(nullptr, false);
        const auto pixels = fill_floats(node, row.layout);
        EXPECT_THAT(std::vector<float>(pixels.end() - row.expected.size(), pixels.end()),
                    Pointwise(FloatNear(1e-4f), row.expected));
    }
}

TEST(ReinhardToneMapping, MeanOfPositiveLuminanceOnly)
{
    // gray values 1, 2, 3, 0 and -1: mean 2; pixel v maps to v x k (1 + w v) / (v + 1) with k = 0.05
    const float values[] = {1, 2, 3, 0, -1};
    auto node = make<reinhard_tone_mapping_t>();
    connect(node, "input image", make_image(5, 1, api::layout_gray, [&](std::int32_t x, std::int32_t) {
                // The lambda refers to the local array, which outlives every read because both end
                // with the test.
                return std::array<float, 4>{values[x], 0, 0, 0};
            }));
    node->update(nullptr, false);
    const auto pixels = fill_floats(node, api::layout_gray);
    // The sum 6 and the count 3 come from 1, 2 and 3 alone. No parameter is connected, so this
    // also fixes the node's defaults at 1, 1 and 0.75. The value 1 becomes 0.05 x 178.7778 / 2 =
    // 4.469.
    const auto factors = reinhard_factors(1, 1, 0.75f, 6.0f, 3);
    for (int x = 0; x < 5; ++x) {
        const float v = values[x];
        // Values left out of the mean are still mapped: 0 stays 0, while -1 makes the divisor v +
        // 1 zero.
        if (x == 4)
            EXPECT_TRUE(std::isnan(pixels[x]) || std::isinf(pixels[x])); // -1 / 0: by the formula, unclamped
        else
            EXPECT_FLOAT_EQ(pixels[x], v * (factors.k * (1.0f + factors.w * v) / (v + 1.0f))) << x;
    }
}

// ---- RGBACombine ----------------------------------------------------------------------------------------------------

TEST(RGBACombine, ColourFromOneImageAlphaFromTheLuminanceOfTheOther)
{
    struct row_t {
        std::int32_t color_layout;
        std::array<float, 4> color;
        std::int32_t alpha_layout;
        std::array<float, 4> alpha;
        std::vector<float> expected;
    };
    // The first row drops the colour image's own alpha of 0.9 for the 0.6 of the other image. The
    // second spreads gray over three channels and takes white as alpha 1. The last two get 0.71516
    // from pure green, and the 0.25 in the alpha image's fourth channel has no effect.
    const row_t rows[] = {
        {api::layout_rgba, {0.1f, 0.2f, 0.3f, 0.9f}, api::layout_gray, {0.6f}, {0.1f, 0.2f, 0.3f, 0.6f}},
        {api::layout_gray, {0.5f}, api::layout_rgb, {1, 1, 1}, {0.5f, 0.5f, 0.5f, 1.0f}},
        {api::layout_rgb, {0.1f, 0.2f, 0.3f}, api::layout_rgb, {0, 1, 0}, {0.1f, 0.2f, 0.3f, 0.71516f}},
        {api::layout_rgb, {0.1f, 0.2f, 0.3f}, api::layout_rgba, {0, 1, 0, 0.25f}, {0.1f, 0.2f, 0.3f, 0.71516f}},
    };
    for (const row_t& row : rows) {
        auto node = make<rgba_combine_t>();
        connect(node, "input image rgb", make_image(40, 20, row.color_layout, constant(row.color[0], row.color[1], row.color[2], row.color[3])));
        connect(node, "input image alpha", make_image(40, 20, row.alpha_layout, constant(row.alpha[0], row.alpha[1], row.alpha[2], row.alpha[3])));
        node->update(nullptr, false);
        EXPECT_EQ(iface::query<api::i_output_image_t>(node)->get_size(), (sml::int2{{40, 20}}));
        const auto pixels = fill_floats(node, api::layout_rgba);
        EXPECT_THAT(std::vector<float>(pixels.end() - 4, pixels.end()), Pointwise(FloatNear(1e-6f), row.expected));
    }
}

TEST(RGBACombine, UnconnectedOrDisagreeingGivesZeros)
{
    auto unconnected = make<rgba_combine_t>();
    unconnected->update(nullptr, false);
    auto mismatched = make<rgba_combine_t>();
    // Only the colour input is connected. Its 640 x 480 ones must not show: without a matching
    // alpha image the node gives 128 x 128 zeros, like the node with no connection.
    connect(mismatched, "input image rgb", make_image(640, 480, api::layout_rgba, constant(1, 1, 1, 1)));
    mismatched->update(nullptr, false);
    for (const auto& node : {unconnected, mismatched}) {
        EXPECT_EQ(iface::query<api::i_output_image_t>(node)->get_size(), (sml::int2{{128, 128}}));
        for (float v : fill_floats(node, api::layout_rgba))
            ASSERT_EQ(v, 0.0f);
    }
}

} // namespace
