// The image film's node, its set-up and its sample path: class data and stored body, the bucket grid and
// shared filter records, arguments it refuses, filing into buckets, splatting against a direct sum, the
// reconstruction of a constant image by every filter, passes and stop requests, and the workers' own tiles
// of the buckets they fill densely.
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "core/cameras/film_testing.h"

namespace quorvel {
namespace {

using iface::iptr;
using namespace testing;

// Each ordered comparison with this value is false, so a range check written as "too small or too
// large" does not catch it. The tests pass it as a filter extent and as a raster position.
const float nan = std::numeric_limits<float>::quiet_NaN();

// --- node ---

TEST(ImageFilmNode, ClassInformationInterfacesAndStoredBody)
{
    const iface::any_map& info = node_classes().at(clsids::ImageFilm).class_info();
    EXPECT_EQ(iface::any_map_get<std::string>(info, "class_name"), "ImageFilm");
    EXPECT_EQ(iface::any_map_get<std::string>(info, "ui-name"), "Image Film");
    // Holds both film ids, the one under api and the one without, since they are different
    // interfaces. The same set is compared with the class information and with a live node, so the
    // two must not drift apart.
    const iface::guid_set expected{api::iids::i_node1_t, api::iids::i_film_t, iids::i_film_t,
                                   api::iids::i_framebuffer_debug_info_t, iface::i_serializable_t::iid};
    EXPECT_EQ(iface::any_map_get<const iface::guid_set&>(info, "supported_interfaces"), expected);

    auto node = make_node(clsids::ImageFilm);
    EXPECT_EQ(node->supported_interfaces(), expected);
    EXPECT_TRUE(node->plugs().empty());
    // metadata: only an empty "plug_info"
    ASSERT_EQ(node->metadata()->size(), 1u);
    EXPECT_TRUE(iface::any_map_get<const iface::any_map&>(*node->metadata(), "plug_info").empty());

    // The api film id is missing here on purpose: it is in the supported set, yet the node does
    // not answer a query for it, as the marker below shows. i_unknown_t is the reverse case: it
    // can be queried but is not in the set.
    for (const guid_t& iid : {iface::i_unknown_t::iid, iids::i_film_t, api::iids::i_framebuffer_debug_info_t,
                              api::iids::i_node1_t, iface::i_serializable_t::iid}) {
        iptr<iface::i_unknown_t> out;
        EXPECT_TRUE(node->query_interface(iid, out.slot()));
    }
    // The refused query must return false and also leave the slot empty, since a caller may test
    // the pointer and not the result.
    iptr<iface::i_unknown_t> marker;
    EXPECT_FALSE(node->query_interface(api::iids::i_film_t, marker.slot()));
    EXPECT_FALSE(marker);

    // the node body alone: no plugs in either map, no dependents, dirty
    const std::string body = test_bytes::hex("02 00 00 00  00 00 00 00 {138EB464-D9F9-42cd-8932-B23A743EC065}"
                                             "02 00 01 00  00 00 00 00  00 00 00 00  00 00 00 00  01 00 00 00");
    // Both sides are turned into hex so that a failure prints readable bytes. The same body is
    // then read back, which ties the writer and the reader to one layout: a change to either alone
    // fails here.
    EXPECT_EQ(test_bytes::to_hex(write_stream(node)), test_bytes::to_hex(body));
    auto read = read_stream(body);
    ASSERT_TRUE(read);
    EXPECT_TRUE(iface::query<i_film_t>(read));
}

// --- set-up ---

TEST(ImageFilmSetup, BucketGridCoversTheImageWithPartialBucketsAtTheEnds)
{
    struct grid_case {
        sml::int2 resolution;
        sml::int2 bucket;
        sml::int2 grid;
    };
    // The grid is the resolution divided by the bucket size, rounded up on each axis: 100 / 16 =
    // 6.25 gives 7 columns and 50 / 16 = 3.125 gives 4 rows. Exact multiples such as 32 / 16 get
    // no extra bucket, and an image of no pixels has a grid of 0 x 0.
    const grid_case cases[] = {
        {{{100, 50}}, {{16, 16}}, {{7, 4}}},     {{{32, 32}}, {{16, 16}}, {{2, 2}}},
        {{{1920, 1080}}, {{16, 16}}, {{120, 68}}}, {{{1, 1}}, {{16, 16}}, {{1, 1}}},
        {{{0, 0}}, {{16, 16}}, {{0, 0}}},         {{{10, 9}}, {{1, 3}}, {{10, 3}}},
    };
    // One film goes through all the cases, so each init has to replace the grid of the one before
    // it, including the step from an empty image back to one with pixels.
    auto film = make_film();
    auto box = make_filter(clsids::BoxFilter, {{1, 1}});
    for (const grid_case& c : cases) {
        film->init(c.resolution, c.bucket, 2, {box.get()}, {eye_layer});
        EXPECT_EQ(film->resolution(), c.resolution);
        EXPECT_EQ(film_imp(film).bucket_grid(), c.grid);
    }
}

TEST(ImageFilmSetup, OutputsWithEquivalentFiltersShareOneRecord)
{
    // All five filters have the extent 2 x 3, so extent alone cannot decide which outputs share.
    // Class and sharpness have to be compared too.
    auto box = make_filter(clsids::BoxFilter, {{2, 3}});
    auto other_box = make_filter(clsids::BoxFilter, {{2, 3}});
    auto mitchell = make_filter(clsids::MitchellFilter, {{2, 3}}, {0.2f});
    auto sharper = make_filter(clsids::MitchellFilter, {{2, 3}}, {0.9f});
    auto bspline = make_filter(clsids::BSplineFilter, {{2, 3}});
    struct share_case {
        const char* name;
        std::vector<i_filter_t*> filters;
        std::size_t records;
    };
    // Records are counted per distinct filter and not per output. In the last case five outputs
    // need three records: the b-spline serves two outputs, the equivalent boxes share one, and the
    // mitchell has its own.
    const share_case cases[] = {
        {"no outputs", {}, 0},
        {"one filter twice", {box.get(), box.get()}, 1},
        {"two boxes of one size", {box.get(), other_box.get()}, 1},
        {"box and mitchell of one size", {box.get(), mitchell.get()}, 2},
        {"mitchells of other sharpness", {mitchell.get(), sharper.get()}, 2},
        {"three classes", {bspline.get(), box.get(), bspline.get(), mitchell.get(), other_box.get()}, 3},
    };
    auto film = make_film();
    for (const share_case& c : cases) {
        SCOPED_TRACE(c.name);
        film->init({{20, 10}}, {{16, 16}}, 3, c.filters, {eye_layer});
        EXPECT_EQ(film_imp(film).filter_record_count(), c.records);
    }
}

// A filter whose extent and scratch size are whatever the test says, for what init must refuse.
class broken_filter_t final : public filter_imp_t {
public:
    broken_filter_t(sml::float2 extent, std::uint64_t scratch, bool throws) : scratch_(scratch), throws_(throws)
    {
        // Written straight into the base's fields, so that an extent such as nan or 1000 reaches
        // init as it is.
        width_ = extent[0];
        height_ = extent[1];
    }
    // Answers no to every id, i_unknown_t included, and hands the caller's slot to release_slot
    // before it returns.
    bool query_interface(const iface::guid_t&, void* out) override
    {
        iface::release_slot(out);
        return false;
    }
    // These filters are locals of the test, so the count is a constant: no release may report 0 or
    // delete the object. They are declared before the film, and so they outlive it.
    std::int32_t add_ref() override { return 1; }
    std::int32_t release() override { return 1; }
    // Leaves the two output pointers as they were, so there are no weights to read after this
    // call. The tests that use this class expect init to fail, and no splat ever runs with it.
    void span_weights(const sml::int2&, const sml::int2&, const sml::float2&, float*, float**, float**) const override {}
    float weight(const sml::float2&) const override { return 0.0f; }
    // Ordering by address means that two of these filters are never equivalent, even with equal
    // extents.
    bool less(const i_filter_t* other) const override { return address_less(other); }
    std::uint64_t scratch_size() const override
    {
        // A runtime_error, unlike the invalid_argument of a refusal, lets the test tell an error
        // passed on from the filter apart from init's own verdict on its arguments.
        if (throws_)
            throw std::runtime_error("scratch size failed");
        return scratch_;
    }

private:
    std::uint64_t scratch_;
    bool throws_;
};

// A failed init must change nothing: the resolution, the pixels and the ability to go on with
// further passes all stay. Each refusal is therefore followed by a look at the image made before
// the first one.
TEST(ImageFilmSetup, RefusesWhatItCannotHonourAndKeepsItsImage)
{
    auto box = make_filter(clsids::BoxFilter, {{1, 1}});
    broken_filter_t not_a_size({{nan, 1}}, 64, false);
    // 8192 bytes hold 2048 floats, more than spans of about 1000 and 1 need, so it is the extent
    // that has to cause the refusal and not the scratch size.
    broken_filter_t too_wide({{1000, 1}}, 8192, false);
    // An extent of 8 can cover 9 pixels on an axis when the sample sits on a pixel centre, while
    // 16 bytes hold four floats. Accepting this filter would let the spans run past the scratch.
    broken_filter_t small_scratch({{8, 8}}, 16, false);
    // Extent and scratch value are ordinary ones, so what stops init is the exception from
    // scratch_size().
    broken_filter_t throwing({{1, 1}}, 32, true);
    struct refusal_case {
        const char* name;
        sml::int2 resolution;
        sml::int2 bucket;
        std::uint64_t threads;
        std::vector<i_filter_t*> filters;
        std::size_t layers;
    };
    // Each row breaks one rule and keeps its other arguments ordinary, so a refusal can be traced
    // to that rule. 65536 x 65536 is 2^32 pixels. The bucket list row has neither filters nor
    // layers, so that its 2^32 buckets of 1 x 1 are the reason and not the pixel storage.
    const refusal_case cases[] = {
        {"negative width", {{-1, 10}}, {{16, 16}}, 2, {box.get()}, 1},
        {"height beyond the limit", {{10, max_film_dimension + 1}}, {{16, 16}}, 2, {box.get()}, 1},
        {"zero bucket width", {{10, 10}}, {{0, 16}}, 2, {box.get()}, 1},
        {"negative bucket height", {{10, 10}}, {{16, -4}}, 2, {box.get()}, 1},
        {"no threads", {{10, 10}}, {{16, 16}}, 0, {box.get()}, 1},
        {"too many threads", {{10, 10}}, {{16, 16}}, max_film_threads + 1, {box.get()}, 1},
        {"an output without a filter", {{10, 10}}, {{16, 16}}, 2, {box.get(), nullptr}, 1},
        {"more pixels than memory", {{65536, 65536}}, {{16, 16}}, 2, {box.get()}, 1},
        {"too many layers", {{4096, 4096}}, {{16, 16}}, 2, {box.get()}, 40},
        {"more bucket lists than memory", {{65536, 65536}}, {{1, 1}}, 2, {}, 0},
        {"an extent that is no number", {{10, 10}}, {{16, 16}}, 2, {&not_a_size}, 1},
        {"an extent beyond the filter limit", {{10, 10}}, {{16, 16}}, 2, {&too_wide}, 1},
        {"a scratch smaller than the spans", {{10, 10}}, {{16, 16}}, 2, {&small_scratch}, 1},
    };

    auto film = make_film();
    film->init({{8, 4}}, {{16, 16}}, 2, {box.get()}, {light_layer});
    film->begin_pass(0);
    sample_list_t samples;
    // Lies at the centre of pixel (2, 1), which is index 1 * 8 + 2 = 10 in the gray image. Gray
    // reads the second of the three colour values, here 3.
    samples.add(2.5f, 1.5f, 1.0f, 0, 0, 0.0f, 3.0f, 0.0f);
    samples.add_to(film, 0);
    film->splat(0, 1.0f, nullptr);
    const std::vector<float> image = read_gray_image(film, 0);
    ASSERT_FLOAT_EQ(image[1 * 8 + 2], 3.0f); // a box weight is a refined reciprocal

    for (const refusal_case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<film_layer_t> layers(c.layers, eye_layer);
        EXPECT_THROW(film->init(c.resolution, c.bucket, c.threads, c.filters, layers), std::invalid_argument);
        EXPECT_EQ(film->resolution(), (sml::int2{{8, 4}}));
        // Compared exactly, without a tolerance: no splat has run since the image was read, so not
        // one bit may differ.
        EXPECT_EQ(read_gray_image(film, 0), image);
    }
    // a filter that fails while init asks it: its error, and the film as it was
    EXPECT_THROW(film->init({{10, 10}}, {{16, 16}}, 2, {&throwing}, {eye_layer}), std::runtime_error);
    EXPECT_EQ(read_gray_image(film, 0), image);
    // still in working order: another pass adds to the same image
    film->begin_pass(1);
    // The same list is filed once more, now for pass 1, which adds to the pixels: 3 from before
    // plus 3 gives the 6 expected below. It also shows that the pools and bucket lists survived
    // the failed calls.
    samples.add_to(film, 1);
    film->splat(0, 1.0f, nullptr);
    EXPECT_FLOAT_EQ(read_gray_image(film, 0)[1 * 8 + 2], 6.0f);
}

TEST(ImageFilmSetup, NewInitForgetsTheSamplesOfTheOldPools)
{
    auto film = make_film();
    auto mitchell = make_filter(clsids::MitchellFilter, {{3, 3}}, {0.2f});
    film->init({{40, 40}}, {{16, 16}}, 4, {mitchell.get()}, {eye_layer});
    film->begin_pass(0);
    sample_list_t samples;
    // The samples run down the diagonal from 0 to 39.8, so they pass through several buckets, and
    // the 3 x 3 footprint files some of them in more than one.
    for (int i = 0; i < 200; ++i)
        samples.add(0.2f * i, 0.2f * i, 1.0f, 0, 0, 1.0f, 1.0f, 1.0f);
    for (std::uint64_t t = 0; t < 4; ++t)
        samples.add_to(film, t);
    film->splat(0, 1.0f, nullptr);
    // Pass 1 is filed but not splatted, so the bucket lists are full when init is called again.
    // Had they been emptied first, stale list entries could not show up.
    film->begin_pass(1);
    for (std::uint64_t t = 0; t < 4; ++t)
        samples.add_to(film, t);

    // set up again with fewer threads and another size: the filed copies lived in the pools just freed,
    // so a splat must find no list pointing into them
    film->init({{24, 20}}, {{8, 8}}, 2, {mitchell.get()}, {eye_layer, light_layer});
    EXPECT_EQ(film->resolution(), (sml::int2{{24, 20}}));
    // 24 / 8 = 3 columns and 20 / 8 = 2.5, rounded up to 3 rows, so these loops visit the whole
    // new grid.
    for (std::int32_t row = 0; row < 3; ++row)
        for (std::int32_t column = 0; column < 3; ++column)
            EXPECT_EQ(film_imp(film).filed_count(column, row), 0u);
    // Runs without a begin_pass after the second init. Nothing is filed, so each pixel must read
    // exactly 0, with no leftover of the old image either.
    film->splat(0, 1.0f, nullptr);
    for (float v : read_gray_image(film, 0))
        EXPECT_EQ(v, 0.0f);
}

// --- filing ---

TEST(FilmFiling, SamplesReachEveryBucketTheirFootprintTouches)
{
    struct filing_case {
        const char* name;
        float extent;
        sml::int2 bucket;
        sml::float2 position;
        std::set<std::pair<int, int>> buckets; // (column, row)
    };
    // A position is shifted by half a pixel and widened by half the extent. 15.9 with extent 3
    // becomes 15.4 +- 1.5, pixels 14 to 16, and pixel 16 is in column 1. In the wide case 20
    // becomes 19.5 +- 5, pixels 15 to 24, columns 3 to 6 of width 4. The 1e30 case does not fit an
    // int, and converting such a float is undefined in C++, so the bounds must be settled before
    // any conversion.
    const filing_case cases[] = {
        {"inside the first bucket", 3, {{16, 16}}, {{0.2f, 0.2f}}, {{0, 0}}},
        {"across a column border", 3, {{16, 16}}, {{15.9f, 3.0f}}, {{0, 0}, {1, 0}}},
        {"across a corner", 3, {{16, 16}}, {{15.9f, 15.9f}}, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
        {"wider than a bucket: the middle ones too", 10, {{4, 4}}, {{20.0f, 8.0f}},
         {{3, 0}, {4, 0}, {5, 0}, {6, 0}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {3, 2}, {4, 2}, {5, 2}, {6, 2}, {3, 3},
          {4, 3}, {5, 3}, {6, 3}}},
        {"past the right edge: existing buckets only", 3, {{16, 16}}, {{47.5f, 10.0f}}, {{2, 0}}},
        {"outside the image", 3, {{16, 16}}, {{-5.0f, 10.0f}}, {}},
        {"far outside the image", 3, {{16, 16}}, {{1e30f, -1e30f}}, {}},
        {"not at a number", 3, {{16, 16}}, {{nan, 10.0f}}, {}},
    };
    auto film = make_film();
    for (const filing_case& c : cases) {
        SCOPED_TRACE(c.name);
        auto filter = make_filter(clsids::BoxFilter, {{c.extent, c.extent}});
        film->init({{48, 32}}, c.bucket, 2, {filter.get()}, {eye_layer});
        film->begin_pass(0);
        sample_list_t samples;
        samples.add(c.position[0], c.position[1], 1.0f, 0, 0, 1.0f, 1.0f, 1.0f);
        // Filed by the second worker of two, so the counts below must take in more than the first
        // worker's lists.
        samples.add_to(film, 1);
        const sml::int2 grid = film_imp(film).bucket_grid();
        // Goes over the whole grid and not just the expected buckets. The set's count is 0 or 1,
        // so a sample in a wrong bucket fails, and so does one filed twice in the right bucket.
        for (int row = 0; row < grid[1]; ++row)
            for (int column = 0; column < grid[0]; ++column)
                EXPECT_EQ(film_imp(film).filed_count(column, row), c.buckets.count({column, row}))
                    << "bucket (" << column << ", " << row << ")";
    }
}

// --- splatting ---

// Every filter in a common form and in a form wider than the buckets used below.
std::vector<std::pair<const char*, iptr<i_filter_t>>> film_filters()
{
    // The filters are made anew at each call, so films of different rounds share no filter object.
    // The wide forms make one sample span several of the 3 x 3 buckets, including buckets that
    // hold neither end of its footprint.
    return {
        {"box", make_filter(clsids::BoxFilter, {{1, 1}})},
        {"box wide and flat", make_filter(clsids::BoxFilter, {{6.5f, 1.5f}})},
        {"b-spline", make_filter(clsids::BSplineFilter, {{3, 3}})},
        {"b-spline wide", make_filter(clsids::BSplineFilter, {{9, 5}})},
        {"mitchell", make_filter(clsids::MitchellFilter, {{3, 3}}, {0.2f})},
        {"mitchell catmull-rom", make_filter(clsids::MitchellFilter, {{4, 4}}, {1.0f})},
        {"mitchell widest", make_filter(clsids::MitchellFilter, {{10, 10}}, {0.5f})},
        {"deprecated", make_filter(clsids::MitchellFilter_Deprecated, {{4, 4}}, {0.33333334f, 0.33333334f})},
    };
}

// The weighted sums that the samples leave in one output's layer, added pixel by pixel over each whole
// footprint: no buckets, no clipping but the image's.
std::vector<double> direct_sum(const i_filter_t& filter, const sample_list_t& samples, sml::int2 size, int channel)
{
    // The sums are kept in double so that the reference's own accumulation adds little rounding to
    // the comparison with the film's float pixels.
    std::vector<double> sums(std::size_t(size[0]) * std::size_t(size[1]), 0.0);
    // scratch_size() is in bytes, hence the division. The 64 spare floats also keep the buffer
    // from being empty if a filter asks for 0 bytes.
    std::vector<float> scratch(filter.scratch_size() / sizeof(float) + 64);
    const sml::float2 half{{0.5f * filter.extent()[0], 0.5f * filter.extent()[1]}};
    for (std::size_t n = 0; n < samples.size(); ++n) {
        const film_sample_t& s = samples[n];
        // Moves to coordinates in which pixel i has its centre at i and not at i + 0.5. For a box
        // of extent 1 a sample at 2.5 becomes 2.0, and the range from ceil(1.5) to floor(2.5) is
        // pixel 2 alone.
        const float dx = s.raster_x - 0.5f, dy = s.raster_y - 0.5f;
        // The bounds are inclusive and cut to the image here, before the weights are computed, so
        // span_weights gets just the pixels that will be written.
        const int x0 = std::max(static_cast<int>(std::ceil(dx - half[0])), 0);
        const int x1 = std::min(static_cast<int>(std::floor(dx + half[0])), size[0] - 1);
        const int y0 = std::max(static_cast<int>(std::ceil(dy - half[1])), 0);
        const int y1 = std::min(static_cast<int>(std::floor(dy + half[1])), size[1] - 1);
        // A footprint wholly outside the image leaves an inverted range. It has to be skipped
        // before span_weights is asked for a span of negative length.
        if (x0 > x1 || y0 > y1)
            continue;
        // span_weights sets these to its two rows of weights. Their first entries belong to x0 and
        // y0, hence the offsets y - y0 and x - x0 in the sum.
        float *xw = nullptr, *yw = nullptr;
        filter.span_weights({{x0, y0}}, {{x1, y1}}, {{dx, dy}}, scratch.data(), &xw, &yw);
        // Takes the first contribution and ignores which output it names. Callers must pass
        // samples of one output, or samples whose contributions are all equal, as the test of two
        // mitchell outputs does.
        const film_contribution_t& c = samples.contributions(n)[0];
        // Channels 0 to 2 pick a colour value. Any other number gives 1, so channel 3 sums the
        // weights themselves, the divisor of an eye layer's mean.
        const float value = channel == 0 ? c.x : channel == 1 ? c.y : channel == 2 ? c.z : 1.0f;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                sums[std::size_t(y) * size[0] + x] += double(s.weight) * yw[y - y0] * xw[x - x0] * value;
    }
    return sums;
}

TEST(FilmSplat, BucketsAddUpToADirectSumForEveryFilter)
{
    // 37 and 23 are primes, so every bucket side above 1 used here leaves a partial bucket at the
    // image's edge.
    const sml::int2 size{{37, 23}};
    std::mt19937 random(7);
    // Positions go 3 pixels past each side, so some footprints are clipped and some miss the
    // image. Weights and values may be negative: a light layer is a plain sum and must carry the
    // sign through.
    std::uniform_real_distribution<float> across(-3.0f, 40.0f), down(-3.0f, 26.0f), value(-0.5f, 2.0f);
    sample_list_t samples;
    for (int i = 0; i < 600; ++i)
        samples.add(across(random), down(random), value(random), 0, 0, value(random), value(random), 1.0f);
    // and the corners exactly
    for (const auto& corner : {std::pair<float, float>{0, 0}, {37, 0}, {0, 23}, {36.999f, 22.999f}})
        samples.add(corner.first, corner.second, 1.0f, 0, 0, 1.0f, 1.0f, 1.0f);

    // The sizes cover buckets wider than the footprints, buckets smaller than them, oblong ones,
    // and a bucket wider than the image but a single row high.
    for (const sml::int2 bucket : {sml::int2{{16, 16}}, sml::int2{{3, 3}}, sml::int2{{5, 7}}, sml::int2{{64, 1}}})
        for (const auto& [name, filter] : film_filters()) {
            SCOPED_TRACE(std::string(name) + ", buckets " + std::to_string(bucket[0]) + " x " +
                         std::to_string(bucket[1]));
            auto film = make_film();
            film->init(size, bucket, 3, {filter.get()}, {light_layer});
            film->begin_pass(0);
            // the samples spread over three worker indices, in three calls each
            sample_list_t parts[3];
            // Neighbours in the list go to different workers, so a bucket's total has to be put
            // together from the lists of all three.
            for (std::size_t n = 0; n < samples.size(); ++n) {
                const film_sample_t& s = samples[n];
                parts[n % 3].add(s.raster_x, s.raster_y, s.weight, 0, samples.contributions(n));
            }
            for (std::uint64_t t = 0; t < 3; ++t)
                parts[t].add_to(film, t);
            film->splat(0, 1.0f, nullptr);

            // Channel 1 is the value a gray image reads.
            const std::vector<double> expected = direct_sum(*filter, samples, size, 1);
            const std::vector<float> image = read_gray_image(film, 0);
            // a splat layer's samples are scaled to add their whole value
            const double scale = splat_normalisation(*filter);
            // The tolerance grows with the expected value and keeps a floor of 1e-4, so that
            // pixels near 0, where negative lobes cancel, are not held to a relative error.
            for (std::size_t i = 0; i < image.size(); ++i)
                ASSERT_NEAR(image[i], scale * expected[i], 1e-4 * (1.0 + std::fabs(scale * expected[i]))) << "pixel " << i;
        }
}

// An eye layer reads as a weighted mean. With one colour c in all samples, sum(w * f * c) / sum(w
// * f) is c whatever the sample weights w and the filter values f, negative lobes included, so any
// deviation points to weights lost or counted twice at bucket borders.
TEST(FilmSplat, ConstantRadianceIsReconstructedExactlyInEveryPixel)
{
    const sml::int2 size{{40, 27}};
    const float xyz[3] = {0.5f, 0.75f, 0.25f};
    // nine stratified, jittered samples per pixel, weights that vary
    std::mt19937 random(11);
    // The jitter is below a third of a pixel, so sample j stays in its own cell of the 3 x 3
    // pattern. For j = 5 the column is 5 % 3 = 2 and the row is 5 / 3 = 1 in integers, an offset
    // of (0.667, 0.333) before the jitter.
    std::uniform_real_distribution<float> jitter(0.0f, 1.0f / 3.0f), weight(0.5f, 1.5f);
    sample_list_t samples;
    for (int y = 0; y < size[1]; ++y)
        for (int x = 0; x < size[0]; ++x)
            for (int j = 0; j < 9; ++j)
                samples.add(x + (j % 3) / 3.0f + jitter(random), y + (j / 3) / 3.0f + jitter(random), weight(random), 0,
                            0, xyz[0], xyz[1], xyz[2]);

    for (const sml::int2 bucket : {sml::int2{{16, 16}}, sml::int2{{7, 5}}})
        for (const auto& [name, filter] : film_filters()) {
            SCOPED_TRACE(name);
            auto film = make_film();
            film->init(size, bucket, 2, {filter.get()}, {eye_layer});
            film->begin_pass(0);
            samples.add_to(film, 1);
            film->splat(0, 1.0f, nullptr);

            std::vector<float> rgb(std::size_t(size[0]) * size[1] * 4);
            // The two corners are inclusive, hence the - 1, and the row stride is in bytes: four
            // floats of 4 bytes make 16 per pixel, 640 for a row of 40.
            film->read_rgb(0, false, {{0, 0}}, {{size[0] - 1, size[1] - 1}}, size[0] * 16, rgb.data());
            const std::vector<float> gray = read_gray_image(film, 0);
            for (std::size_t i = 0; i < gray.size(); ++i) {
                ASSERT_NEAR(gray[i], xyz[1], 1e-5f) << "pixel (" << i % size[0] << ", " << i / size[0] << ")";
                // Colour is compared with the first pixel and not with fixed numbers, so the test
                // does not depend on the conversion from xyz to rgb. The gray check above pins the
                // absolute level. The fourth float of a pixel is not looked at.
                for (int c = 0; c < 3; ++c)
                    ASSERT_NEAR(rgb[4 * i + c], rgb[c], 1e-5f) << "pixel " << i << " channel " << c;
            }
        }
}

TEST(FilmSplat, BoxOfOnePixelReachesTheSamplesPixelOnly)
{
    auto film = make_film();
    auto box = make_filter(clsids::BoxFilter, {{1, 1}});
    film->init({{5, 5}}, {{16, 16}}, 1, {box.get()}, {light_layer});
    film->begin_pass(0);
    sample_list_t samples;
    samples.add(2.5f, 2.5f, 1.0f, 0, 0, 0.0f, 1.0f, 0.0f);
    samples.add_to(film, 0);
    film->splat(0, 1.0f, nullptr);
    const std::vector<float> image = read_gray_image(film, 0);
    // The other pixels must be exactly 0, as nothing may be added there at all. The sample's own
    // pixel, index 12, gets a float comparison because its weight is computed.
    for (std::size_t i = 0; i < image.size(); ++i)
        if (i == 2 * 5 + 2)
            EXPECT_FLOAT_EQ(image[i], 1.0f);
        else
            EXPECT_EQ(image[i], 0.0f) << "pixel " << i;
}

TEST(FilmSplat, WhatCannotBePlacedChangesNothing)
{
    auto film = make_film();
    auto box = make_filter(clsids::BoxFilter, {{3, 3}});
    // One output and one layer exist, so index 1 is the first invalid one for both. The position
    // (4, 4) with extent 3 covers pixels 2 to 5 and so touches all four buckets: a record let
    // through by mistake would show.
    film->init({{8, 8}}, {{4, 4}}, 2, {box.get()}, {light_layer});
    film->begin_pass(0);
    sample_list_t samples;
    samples.add(4.0f, 4.0f, 1.0f, 0, {});                         // no contributions
    samples.add(4.0f, 4.0f, 1.0f, 0, 1, 1.0f, 1.0f, 1.0f);        // an output the film does not have
    samples.add(4.0f, 4.0f, 1.0f, 0, -1, 1.0f, 1.0f, 1.0f);       // nor this one
    samples.add(4.0f, 4.0f, 1.0f, 1, 0, 1.0f, 1.0f, 1.0f);        // a layer it does not have
    samples.add(4.0f, 4.0f, 1.0f, -3, 0, 1.0f, 1.0f, 1.0f);       // nor this one
    samples.add(nan, 4.0f, 1.0f, 0, 0, 1.0f, 1.0f, 1.0f);         // at no position
    samples.add(4.0f, -1e30f, 1.0f, 0, 0, 1.0f, 1.0f, 1.0f);      // far outside
    samples.add_to(film, 0);
    // contributions counted but not there, or counted below 0
    film_sample_t missing{4.0f, 4.0f, 1.0f, 1.0f, 0, 3, nullptr, nullptr};
    // The pointer is a real one here, so the count alone marks the record as unusable. It has to
    // be tested as a signed number, since -2 turned into an unsigned one would be a huge count.
    film_sample_t negative{4.0f, 4.0f, 1.0f, 1.0f, 0, -2, samples.contributions(1).data(), nullptr};
    for (film_sample_t* record : {&missing, &negative})
        film->add_samples(1, &record, nullptr, 1.0f);
    // Two different nulls: first an array of one entry that is null, then no array at all although
    // the count says 1.
    film_sample_t* none = nullptr;
    film->add_samples(1, &none, nullptr, 1.0f);
    film->add_samples(1, nullptr, nullptr, 1.0f);
    film->splat(0, 1.0f, nullptr);
    for (float v : read_gray_image(film, 0))
        EXPECT_EQ(v, 0.0f);
}

TEST(FilmSplat, CallsItRefusesLeaveTheFilmUntouched)
{
    auto film = make_film();
    auto box = make_filter(clsids::BoxFilter, {{1, 1}});
    film->init({{8, 8}}, {{4, 4}}, 2, {box.get()}, {light_layer});
    film->begin_pass(0);
    sample_list_t samples;
    samples.add(1.5f, 1.5f, 1.0f, 0, 0, 0.0f, 1.0f, 0.0f);
    // Worker indices run from 0 to 1 for two threads, so 2 is the first one out of range.
    EXPECT_THROW(samples.add_to(film, 2), std::out_of_range);
    // a copy and its contributions must fit one pool block
    sample_list_t crowded;
    crowded.add(1.5f, 1.5f, 1.0f, 0, std::vector<film_contribution_t>(4095, film_contribution_t{0, 1, 0, 0}));
    EXPECT_THROW(crowded.add_to(film, 0), std::length_error);
    // Neither of the two calls that threw may have filed a part of its samples, so this splat must
    // leave the image at 0.
    film->splat(0, 1.0f, nullptr);
    for (float v : read_gray_image(film, 0))
        EXPECT_EQ(v, 0.0f);
    sample_list_t full;
    full.add(1.5f, 1.5f, 1.0f, 0, std::vector<film_contribution_t>(4094, film_contribution_t{0, 1, 0, 0}));
    // 4094 contributions are the most that fit with their sample, one fewer than the list refused
    // above. They are filed after a splat of the same pass, which must still be possible.
    full.add_to(film, 1);
    film->splat(0, 1.0f, nullptr);
    // Each contribution adds 1 to the same pixel. The tolerance of 0.01 leaves room for rounding
    // in the weight but none for a single lost contribution.
    EXPECT_NEAR(read_gray_image(film, 0)[1 * 8 + 1], 4094.0f, 0.01f);
}

TEST(FilmSplat, PassZeroClearsLaterPassesAddAndStopRequestsHoldLaterPasses)
{
    struct step_t {
        std::int32_t pass; // -1: no begin_pass, the filed samples and the pass index stay
        std::int64_t stop; // -1: no stop request
        float expected;    // at every sample's pixel after the splat
    };
    struct pass_case {
        const char* name;
        std::vector<step_t> steps;
    };
    // Each pass adds weight 2 times value 1. In the last case pass 1 is held and the image stays
    // at 2, then begin_pass(2) drops the samples that were held, so the image reaches 4 and not 6.
    // Its stop value of 0 means that a flag is passed but not raised.
    const pass_case cases[] = {
        {"later passes add", {{0, -1, 2}, {1, -1, 4}, {2, -1, 6}}},
        {"splatting pass 0 again starts over", {{0, -1, 2}, {-1, -1, 2}}},
        {"pass 0 begun again starts over", {{0, -1, 2}, {1, -1, 4}, {0, -1, 2}}},
        {"a stop request does not hold pass 0", {{0, 1, 2}}},
        {"a stop request holds a later pass", {{0, -1, 2}, {1, 1, 2}, {2, 0, 4}}},
    };
    auto box = make_filter(clsids::BoxFilter, {{1, 1}});
    for (const pass_case& c : cases) {
        SCOPED_TRACE(c.name);
        auto film = make_film();
        film->init({{40, 40}}, {{8, 8}}, 2, {box.get()}, {light_layer});
        sample_list_t samples;
        // Sample i lies at the centre of pixel (i, 39 - i). This diagonal crosses all rows and
        // columns of the 5 x 5 bucket grid, so a bucket row or column left out or added twice is
        // noticed.
        for (int i = 0; i < 40; ++i)
            samples.add(i + 0.5f, 39.5f - i, 2.0f, 0, 0, 0.0f, 1.0f, 0.0f);
        for (const step_t& step : c.steps) {
            // With -1 nothing is filed again: the splat has to find the samples of the earlier
            // step still in their lists, and the film still on the same pass.
            if (step.pass >= 0) {
                film->begin_pass(step.pass);
                samples.add_to(film, 1);
            }
            std::atomic<std::int64_t> stop{step.stop};
            film->splat(0, 1.0f, step.stop < 0 ? nullptr : &stop);
            const std::vector<float> image = read_gray_image(film, 0);
            for (int i = 0; i < 40; ++i)
                ASSERT_FLOAT_EQ(image[std::size_t(39 - i) * 40 + i], step.expected) << "sample " << i;
        }
    }
}

// A later pass's splat that a stop request ended goes on with finish_splat: every sample of the pass ends
// up in the pixels once, whether the stop came before the first bucket or part way, and a splat that is
// whole is not added again. Without a splat since begin_pass there is nothing to finish.
TEST(FilmSplat, FinishSplatGoesOnWhereAStopRequestEndedTheSplat)
{
    auto box = make_filter(clsids::BoxFilter, {{1, 1}});
    const sml::int2 size{{512, 512}};
    // four samples in each pixel, so that a splat lasts long enough for a stop to come part way
    sample_list_t samples;
    // All four samples stay within half a pixel of the centre, so a box of extent 1 gives each to
    // this pixel alone. A pass adds 4 * 2 = 8, which makes 8 after pass 0 and 16 after both.
    for (int y = 0; y < size[1]; ++y)
        for (int x = 0; x < size[0]; ++x)
            for (const float d : {0.2f, 0.4f, 0.6f, 0.8f})
                samples.add(x + d, y + 1.0f - d, 2.0f, 0, 0, 0.0f, 1.0f, 0.0f);
    // Returns a film whose pixels hold pass 0 and whose lists hold pass 1, not yet splatted. It
    // uses a single worker, so the samples are filed in the same order each time and the images
    // can be compared bit for bit.
    const auto film_after_pass_0 = [&] {
        auto film = make_film();
        film->init(size, {{4, 4}}, 1, {box.get()}, {light_layer});
        film->begin_pass(0);
        samples.add_to(film, 0);
        film->splat(0, 1.0f, nullptr);
        film->begin_pass(1);
        samples.add_to(film, 0);
        return film;
    };
    // the image of pass 0 alone, and of both passes splatted whole
    const std::vector<float> one_pass = read_gray_image(film_after_pass_0(), 0);
    std::vector<float> two_passes;
    {
        auto film = film_after_pass_0();
        film->splat(0, 1.0f, nullptr);
        two_passes = read_gray_image(film, 0);
    }
    // the pixels as pass 0 left them, those with pass 1 added, and any other
    const auto count = [&](const std::vector<float>& image) {
        // Exact equality sorts the pixels into three groups, so the third also catches a pixel
        // with part of a pass or with pass 1 added twice.
        std::array<std::size_t, 3> counts{};
        for (std::size_t n = 0; n < image.size(); ++n)
            ++counts[image[n] == one_pass[n] ? 0 : image[n] == two_passes[n] ? 1 : 2];
        return counts;
    };
    const std::size_t pixels = std::size_t(size[0]) * std::size_t(size[1]);
    // If pass 1 had added nothing, both reference images would be equal and every pixel would fall
    // in the first group. The checks below would then prove nothing.
    ASSERT_EQ(count(two_passes), (std::array<std::size_t, 3>{0, pixels, 0})) << "pass 1 added nothing";

    {
        SCOPED_TRACE("stopped before the first bucket");
        auto film = film_after_pass_0();
        EXPECT_FALSE(film->finish_splat(nullptr)) << "no splat of pass 1 yet";
        // Raised before the splat starts, so the splat of pass 1 adds no pixel and all of the work
        // is left to finish_splat.
        const std::atomic<std::int64_t> stop{1};
        film->splat(0, 1.0f, &stop);
        EXPECT_EQ(count(read_gray_image(film, 0)), (std::array<std::size_t, 3>{pixels, 0, 0}));
        EXPECT_FALSE(film->finish_splat(&stop)) << "still stopped";
        EXPECT_TRUE(film->finish_splat(nullptr));
        EXPECT_EQ(count(read_gray_image(film, 0)), (std::array<std::size_t, 3>{0, pixels, 0}));
        // True means that the pass is whole, not that this call added something, so a repeated
        // call returns true again and leaves the pixels alone.
        EXPECT_TRUE(film->finish_splat(nullptr)) << "whole: nothing more to add";
        EXPECT_EQ(count(read_gray_image(film, 0)), (std::array<std::size_t, 3>{0, pixels, 0}));
        // The state belongs to the current pass: pass 1 was whole, but after begin_pass the answer
        // is false until pass 2 has had a splat.
        film->begin_pass(2);
        EXPECT_FALSE(film->finish_splat(nullptr)) << "a new pass, not splatted yet";
    }

    // stops from another thread at growing delays, until one comes after the splat's end; those that came
    // part way left some pixels without pass 1, which the finish adds, once. A loaded machine may wake the
    // stopper late every time: the delays start again, a few times, until one stop came part way.
    int part_way = 0;
    // The delays grow by a quarter from 20 microseconds to just under 2 seconds, about fifty
    // steps. A further sweep runs just when the earlier ones caught no splat part way.
    for (int sweep = 0; sweep < 5 && part_way == 0; ++sweep)
        for (double delay_us = 20; delay_us < 2e6; delay_us *= 1.25) {
            SCOPED_TRACE("stopped after " + std::to_string(int(delay_us)) + " microseconds");
            // Each try needs a new film, since the one before it already has pass 1 in some or all
            // of its pixels.
            auto film = film_after_pass_0();
            std::atomic<std::int64_t> stop{0};
            std::thread stopper([&] {
                std::this_thread::sleep_for(std::chrono::microseconds(std::int64_t(delay_us)));
                stop.store(1);
            });
            film->splat(0, 1.0f, &stop);
            // The thread uses stop and delay_us by reference, so it must end before they go out of
            // scope. After the join the flag is certain to be 1, even if the splat finished long
            // before it.
            stopper.join();
            const auto cut = count(read_gray_image(film, 0));
            // With a box of extent 1 a pixel gets its samples from one bucket only, so a stop
            // between buckets leaves each pixel with all of pass 1 or none of it.
            ASSERT_EQ(cut[2], 0u) << "pixels that are neither one pass nor two";
            // The flag is still raised, so this call reports whether the splat was whole and must
            // not go on with it. True has to coincide with no pixel lacking pass 1.
            const bool whole = film->finish_splat(&stop);
            EXPECT_EQ(whole, cut[0] == 0) << cut[0] << " pixels without pass 1";
            // The stop came after the end of the splat, so longer delays would come too late as
            // well.
            if (whole)
                break;
            // Adds 1 if some pixels already have pass 1. A stop that came before any bucket was
            // done does not count as part way.
            part_way += cut[1] > 0;
            EXPECT_TRUE(film->finish_splat(nullptr));
            EXPECT_EQ(count(read_gray_image(film, 0)), (std::array<std::size_t, 3>{0, pixels, 0}));
        }
    EXPECT_GT(part_way, 0) << "no stop came part way through the splat";
}

TEST(FilmSplat, SecondSplatWithoutBeginPassAddsTheSameSamplesAgain)
{
    auto film = make_film();
    auto box = make_filter(clsids::BoxFilter, {{1, 1}});
    film->init({{4, 4}}, {{2, 2}}, 1, {box.get()}, {light_layer});
    // Pass 1 comes straight after init, so the image it adds to is all 0. Under pass 0 the second
    // splat would start over and the result would be 1 and not 2.
    film->begin_pass(1);
    sample_list_t samples;
    samples.add(1.5f, 2.5f, 1.0f, 0, 0, 0.0f, 1.0f, 0.0f);
    samples.add_to(film, 0);
    film->splat(0, 1.0f, nullptr);
    // The first splat does not empty the bucket lists, so the same sample is added again: 1 + 1 =
    // 2 at index 2 * 4 + 1 = 9.
    film->splat(0, 1.0f, nullptr);
    EXPECT_FLOAT_EQ(read_gray_image(film, 0)[2 * 4 + 1], 2.0f);
}

TEST(FilmSplat, WeightScaleMultipliesEveryWeight)
{
    auto film = make_film();
    auto box = make_filter(clsids::BoxFilter, {{1, 1}});
    film->init({{4, 4}}, {{16, 16}}, 1, {box.get()}, {light_layer});
    film->begin_pass(0);
    sample_list_t samples;
    samples.add(0.5f, 0.5f, 2.0f, 0, 0, 0.0f, 1.0f, 0.0f);
    samples.add(3.5f, 0.5f, 1.0f, 0, 0, 0.0f, 3.0f, 0.0f);
    // The factor 2.5 applies to each sample's own weight: 2 * 2.5 * 1 = 5 for the first and 1 *
    // 2.5 * 3 = 7.5 for the second.
    samples.add_to(film, 0, 2.5f);
    film->splat(0, 1.0f, nullptr);
    const std::vector<float> image = read_gray_image(film, 0);
    EXPECT_FLOAT_EQ(image[0], 5.0f);
    EXPECT_FLOAT_EQ(image[3], 7.5f);
}

TEST(FilmSplat, EquivalentFiltersComputeTheirWeightsOncePerSample)
{
    counting_filter_t filter(3.0f);
    counting_filter_t equal(3.0f);
    counting_filter_t wider(5.0f);
    struct share_case {
        const char* name;
        std::vector<i_filter_t*> filters;
        int calls_per_sample;
    };
    const share_case cases[] = {
        {"one filter for two outputs", {&filter, &filter}, 1},
        {"two equivalent filters", {&filter, &equal}, 1},
        {"two different filters", {&filter, &wider}, 2},
    };
    for (const share_case& c : cases) {
        SCOPED_TRACE(c.name);
        auto film = make_film();
        // A single bucket covers the image. With smaller buckets a sample near a border would be
        // weighted once for each bucket it touches, and the number of calls would no longer tell
        // how many records are used.
        film->init({{32, 32}}, {{32, 32}}, 1, c.filters, {eye_layer});
        film->begin_pass(0);
        sample_list_t samples;
        for (int i = 0; i < 10; ++i)
            samples.add(10.0f + i, 12.0f, 1.0f, 0, {{1, 1, 1, 0}, {0.5f, 0.5f, 0.5f, 1}});
        samples.add_to(film, 0);
        // Reset after init and filing, so that just the calls made by the splat are counted.
        filter.calls = equal.calls = wider.calls = 0;
        film->splat(0, 1.0f, nullptr);
        // The counters are added up because it does not matter which of two equivalent filters is
        // asked, just how often: 10 calls for one record and 20 for two.
        EXPECT_EQ(filter.calls + equal.calls + wider.calls, 10 * c.calls_per_sample);
    }
}

TEST(FilmSplat, MitchellOutputsOfOneSizeKeepTheirOwnSharpness)
{
    auto soft = make_filter(clsids::MitchellFilter, {{3, 3}}, {0.2f});
    auto sharp = make_filter(clsids::MitchellFilter, {{3, 3}}, {0.9f});
    sample_list_t samples;
    // Each sample gives the same value to both outputs, so the images differ by sharpness alone.
    // It also lets direct_sum, which reads the first contribution, serve as the reference for
    // either output.
    for (int i = 0; i < 30; ++i)
        samples.add(3.0f + 0.37f * i, 4.0f + 0.21f * i, 1.0f, 0, {{0, 1, 0, 0}, {0, 1, 0, 1}});
    auto film = make_film();
    film->init({{16, 16}}, {{8, 8}}, 1, {soft.get(), sharp.get()}, {light_layer});
    film->begin_pass(0);
    samples.add_to(film, 0);
    film->splat(0, 1.0f, nullptr);

    // In the order given to init, so the output index picks the matching filter.
    const iptr<i_filter_t> filters[] = {soft, sharp};
    for (std::int32_t output = 0; output < 2; ++output) {
        const std::vector<double> expected = direct_sum(*filters[output], samples, {{16, 16}}, 1);
        const std::vector<float> image = read_gray_image(film, output);
        const double scale = splat_normalisation(*filters[output]);
        for (std::size_t i = 0; i < image.size(); ++i)
            ASSERT_NEAR(image[i], scale * expected[i], 1e-5) << "output " << output << ", pixel " << i;
    }
}

// --- workers' tiles ---

// Dense samples of every worker in its own buckets, and a few scattered ones, over two outputs with
// different filters and two layers of different kinds: what the tiles sum must read as the direct sum,
// pass after pass, whichever way the samples went.
TEST(FilmTiles, DenseBucketsAreSummedInTilesAndReadAsADirectSum)
{
    struct tile_case {
        const char* name;
        sml::int2 bucket;
        std::uint64_t threads;
        int per_pixel;      // samples per pixel of each worker's buckets
        bool expect_tiles;  // some bucket has samples in a tile
    };
    // In the sparse case just the 40 scattered samples are filed, too few for any bucket to open a
    // tile. The 64 x 64 case is the opposite: one bucket takes 37 * 23 * 2 = 1702 dense samples
    // and still gets no tile, so there it is the size that decides.
    const tile_case cases[] = {
        {"dense 8 x 8 buckets, three workers", {{8, 8}}, 3, 2, true},
        {"dense buckets of partial size at the edges", {{7, 5}}, 2, 3, true},
        {"sparse: below the threshold everywhere", {{8, 8}}, 2, 0, false},
        {"buckets too large for a tile", {{64, 64}}, 2, 2, false},
    };
    const sml::int2 size{{37, 23}};
    auto mitchell = make_filter(clsids::MitchellFilter, {{4, 4}}, {0.5f});
    auto bspline = make_filter(clsids::BSplineFilter, {{3, 3}});
    const std::vector<film_layer_t> layers{eye_layer, light_layer};
    for (const tile_case& c : cases) {
        SCOPED_TRACE(c.name);
        auto film = make_film();
        film->init(size, c.bucket, c.threads, {mitchell.get(), bspline.get()}, layers);
        // per output and layer, every sample added over all passes
        sample_list_t added[2][2];
        std::mt19937 random(3);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f), value(0.1f, 2.0f);
        // The lists in added live outside this loop and grow with each pass, just as the film's
        // pixels do, so the reference after pass 2 holds the samples of all three passes.
        for (std::int32_t pass = 0; pass < 3; ++pass) {
            film->begin_pass(pass);
            std::vector<sample_list_t> per_thread(c.threads);
            // Runs on through both sample loops of the pass. Output n % 2 and layer (n / 2) % 2
            // then go through all four pairs in turn: (0, 0), (1, 0), (0, 1), (1, 1).
            int n = 0;
            // worker t takes the buckets whose index is t modulo the worker count, as tiles are handed out
            const int across = (size[0] + c.bucket[0] - 1) / c.bucket[0];
            for (int y = 0; y < size[1]; ++y)
                for (int x = 0; x < size[0]; ++x) {
                    // With 8 x 8 buckets the grid is 5 wide. Pixel (17, 9) is in column 2 of row
                    // 1, index 1 * 5 + 2 = 7, and 7 % 3 gives it to worker 1.
                    const std::uint64_t t = std::uint64_t((y / c.bucket[1]) * across + x / c.bucket[0]) % c.threads;
                    for (int k = 0; k < c.per_pixel; ++k, ++n) {
                        const std::int32_t output = n % 2, layer = (n / 2) % 2;
                        const film_contribution_t contribution{value(random), value(random), value(random), output};
                        // Drawn once and kept in variables, because the film's list and the
                        // reference must get the same sample.
                        const float px = x + unit(random), py = y + unit(random), w = value(random);
                        per_thread[t].add(px, py, w, layer, {contribution});
                        added[output][layer].add(px, py, w, layer, {contribution});
                    }
                }
            // and samples scattered anywhere, partly outside the image
            for (int k = 0; k < 40; ++k, ++n) {
                const std::int32_t output = n % 2, layer = (n / 2) % 2;
                const film_contribution_t contribution{value(random), value(random), value(random), output};
                // Covers -2 to 39 across and -2 to 25 down around an image of 37 x 23. These
                // samples go to workers without regard to bucket, so buckets with a tile also get
                // samples from other workers.
                const float px = -2.0f + 41.0f * unit(random), py = -2.0f + 27.0f * unit(random), w = value(random);
                per_thread[std::uint64_t(k) % c.threads].add(px, py, w, layer, {contribution});
                added[output][layer].add(px, py, w, layer, {contribution});
            }
            for (std::uint64_t t = 0; t < c.threads; ++t)
                per_thread[t].add_to(film, t);

            // Counted before the splat: samples go into a tile while they are filed. The count is
            // checked in every pass, so the tiles must come into use again after each begin_pass.
            std::size_t tiled = 0;
            const sml::int2 grid = film_imp(film).bucket_grid();
            for (int row = 0; row < grid[1]; ++row)
                for (int column = 0; column < grid[0]; ++column)
                    tiled += film_imp(film).tiled_count(column, row);
            EXPECT_EQ(tiled > 0, c.expect_tiles) << "pass " << pass;

            film->splat(0, 1.0f, nullptr);
            const iptr<i_filter_t> filters[] = {mitchell, bspline};
            for (std::int32_t output = 0; output < 2; ++output) {
                // the eye layer reads as its weighted mean, the light layer as its sum (scale 1)
                const std::vector<double> eye_y = direct_sum(*filters[output], added[output][0], size, 1);
                const std::vector<double> eye_w = direct_sum(*filters[output], added[output][0], size, 3);
                const std::vector<double> light_y = direct_sum(*filters[output], added[output][1], size, 1);
                const std::vector<float> image = read_gray_image(film, output);
                for (std::size_t i = 0; i < image.size(); ++i) {
                    // A pixel that no eye sample reached has a weight sum of 0 and counts as 0,
                    // which also avoids the division. The light layer is added as a scaled sum,
                    // with no division by weights.
                    const double expected = (eye_w[i] != 0.0 ? eye_y[i] / eye_w[i] : 0.0) +
                                            splat_normalisation(*filters[output]) * light_y[i];
                    ASSERT_NEAR(image[i], expected, 2e-4 * (1.0 + std::fabs(expected)))
                        << "pass " << pass << ", output " << output << ", pixel " << i;
                }
            }
        }
    }
}

// Filing a sample in a tile already needs its weights, so the calls are counted over filing and
// splat together. A sample whose weights were computed in both places would push the total above
// 200.
TEST(FilmTiles, SamplesInATileHaveTheirWeightsComputedOnce)
{
    // both outputs share one filter record; every sample lies well inside the one bucket
    counting_filter_t filter(3.0f);
    auto film = make_film();
    film->init({{32, 32}}, {{32, 32}}, 1, {&filter, &filter}, {eye_layer});
    filter.calls = 0; // init measures the filter once
    film->begin_pass(0);
    sample_list_t samples;
    // Positions run from (8, 9) to about (21.9, 19), so with extent 3 each footprint lies inside
    // the 32 x 32 bucket and no clipping or second bucket affects the count.
    for (int i = 0; i < 200; ++i)
        samples.add(8.0f + 0.07f * i, 9.0f + 0.05f * i, 1.0f, 0, {{1, 1, 1, 0}, {0.5f, 0.5f, 0.5f, 1}});
    samples.add_to(film, 0);
    film->splat(0, 1.0f, nullptr);
    EXPECT_EQ(filter.calls, 200);
    // Each sample must be in the tile or in the list, never in both and never lost.
    EXPECT_EQ(film_imp(film).tiled_count(0, 0) + film_imp(film).filed_count(0, 0), 200u);
    // The bucket keeps threshold - 1 samples in its list, and the sample that reaches the
    // threshold and those after it go to the tile. Samples already in the list stay there when the
    // tile opens.
    EXPECT_EQ(film_imp(film).filed_count(0, 0), std::size_t(image_film_imp_t::tile_threshold) - 1);
}

} // namespace
} // namespace quorvel
