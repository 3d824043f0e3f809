// CauchySpectrum: indices of known glasses, the coefficients' inputs and units, the interfaces it answers
// and lists, bad coefficients, and the renaming of plugs read from a stream.
#include "core/values/cauchy_dispersion.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/scene/hit.h"
#include "core/values/wavelength_node_testing.h"

namespace {

using namespace spectrum_testing;
using iface::query;

// A node updated once, with B and C (square micrometres) set through their Float nodes.
iptr<api::i_node1_t> cauchy(float b, float c_um2)
{
    // The inputs are looked up after the first update; the second one copies the new numbers into
    // the node and converts C to square nanometres.
    auto node = registered(api::clsids::CauchySpectrum);
    node->update(nullptr, false);
    query<api::i_float_t>(source_of<iface::i_unknown_t>(node, "B"))->set_value(b);
    query<api::i_float_t>(source_of<iface::i_unknown_t>(node, "C"))->set_value(c_um2);
    node->update(nullptr, false);
    return node;
}

TEST(CauchySpectrum, IndicesOfKnownCoefficients)
{
    struct case_t {
        const char* name;
        float b, c_um2, lambda, expected, tolerance;
    };
    // At 500 nm the worked example is 1.5 + 4200 / 250000 = 1.5168, at 400 nm 1.5 + 4200 / 160000
    // = 1.52625. The glass rows allow 2e-4 because they compare with indices rounded to four
    // decimals. A tolerance of 0 asks for the exact float, possible where C is 0 and B is returned
    // without arithmetic.
    const case_t cases[] = {
        {"the worked example at 500 nm", 1.5f, 0.0042f, 500.0f, 1.5168f, 1e-6f},
        {"the worked example at 400 nm", 1.5f, 0.0042f, 400.0f, 1.52625f, 1e-6f},
        // a borosilicate crown glass (B 1.5046, C 0.00420 um^2): n at the sodium d line is 1.5168
        {"crown glass at 589.3 nm", 1.5046f, 0.00420f, 589.3f, 1.5168f, 2e-4f},
        {"the same glass at the hydrogen F line, 486.1 nm: 1.5224", 1.5046f, 0.00420f, 486.1f, 1.5224f, 2e-4f},
        {"C of exactly 0 gives B whatever the wavelength", 1.33f, 0.0f, 0.0f, 1.33f, 0.0f},
        {"B above the slider's 3 is taken as it is", 5.0f, 0.0f, 550.0f, 5.0f, 0.0f},
        {"a negative C gives an index rising with wavelength", 1.5f, -0.0042f, 500.0f, 1.4832f, 1e-6f},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        auto node = cauchy(c.b, c.c_um2);
        const context_at_t at(c.lambda);
        EXPECT_NEAR(query<i_spectrum_t>(node)->evaluate_illuminant(at.context)[0], c.expected, c.tolerance);
        // The same case straight through the function, with C converted by hand. If only the check
        // above fails, the fault lies in the node's inputs or unit conversion and not in the
        // formula.
        EXPECT_NEAR(cauchy_index(basic_spectral_value_t<1>(c.lambda), c.b, c.c_um2 * 1e6f)[0], c.expected,
                    c.tolerance);
    }
}

TEST(CauchySpectrum, NewNodeHoldsItsStartValuesThenReadsItsDefaultInputs)
{
    iptr<api::i_node1_t> node;
    ASSERT_TRUE(create_default_node<cauchy_spectrum_t>(nullptr, nullptr, api::i_node1_t::iid, node.slot()));
    auto& imp = imp_of<cauchy_spectrum_t>(node);
    // No update has run yet, so these are the member initialisers; the inputs' own defaults take
    // over below.
    EXPECT_EQ(imp.b(), 1.4f);
    EXPECT_EQ(imp.c_nm2(), 0.043f);

    node->update(nullptr, false);
    EXPECT_EQ(source_of<quorvel::i_float_t>(node, "B")->value(), 1.5f);
    EXPECT_EQ(source_of<quorvel::i_float_t>(node, "C")->value(), 0.0f);
    const context_at_t at(spread(380.0f, 720.0f));
    const surface_hit_t hit{};
    const point_2d_t point{0.5f, 0.5f};
    // With C at 0, cauchy_index skips the division and puts B in each lane, so the readings equal
    // 1.5 exactly at all wavelengths.
    for (const spectral_value_t& v :
         {query<i_spectrum_t>(node)->evaluate_illuminant(at.context),
          query<i_spectrum_t>(node)->evaluate_reflectance(at.context),
          query<i_surface_spectrum_t>(node)->evaluate_reflectance(hit, at.context),
          query<i_2d_spectrum_t>(node)->evaluate_illuminant(point, at.context),
          query<i_latlong_spectrum_t>(node)->evaluate_reflectance(point, at.context)})
        for (int i = 0; i < lanes; ++i)
            EXPECT_EQ(v[i], 1.5f);

    // C is entered in square micrometres and kept in square nanometres
    query<api::i_float_t>(source_of<iface::i_unknown_t>(node, "C"))->set_value(0.0042f);
    node->update(nullptr, false);
    // Compared within a few rounding steps, because 0.0042 has no exact float and the product with
    // 1000000 is rounded again.
    EXPECT_FLOAT_EQ(imp.c_nm2(), 4200.0f);
}

TEST(CauchySpectrum, ScalarReadingsAreTheLuminanceOfTheIndexSpectrum)
{
    auto node = cauchy(1.5f, 0.0042f);
    const context_at_t at(spread(400.0f, 700.0f));
    // C is passed as 4200 because the function expects nm^2, while the node above was given 0.0042
    // um^2.
    const spectral_value_t index = cauchy_index(at.sample.wavelengths.lambda, 1.5f, 4200.0f);
    // a flat spectrum of 1 has the luminance of the set's y weights; the index spectrum lies between B and B + C / 400^2
    const float flat = spectral_luminance(spectral_value_t(1.0f), at.context);
    const float y = query<i_2d_numeric_t>(node)->evaluate({0, 0}, at.context);
    EXPECT_EQ(query<i_surface_numeric_t>(node)->evaluate(surface_hit_t{}, at.context), y);
    EXPECT_FLOAT_EQ(y, spectral_luminance(index, at.context));
    // The set starts at 400 nm, where the index is highest at 1.52625, and falls towards B without
    // reaching it. A weighted sum with non-negative weights therefore lies strictly between the
    // two bounds.
    EXPECT_GT(y, 1.5f * flat);
    EXPECT_LT(y, 1.52625f * flat);
    EXPECT_EQ(query<i_surface_numeric_t>(node)->gradient(surface_hit_t{}, at.context), (gradient_t{0, 0}));
    const sample_2d_t s = query<i_y_samplable_latlong_t>(node)->sample({0.1f, 0.2f});
    EXPECT_EQ(s.point, (point_2d_t{0.1f, 0.2f}));
    EXPECT_EQ(s.pdf, 1.0f);
    EXPECT_EQ(query<i_y_samplable_2d_t>(node)->pdf({0.7f, 0.7f}), 1.0f);
}

TEST(CauchySpectrum, AnswersAndListsItsInterfaces)
{
    auto node = registered(api::clsids::CauchySpectrum);
    const iface::guid_set listed{api::iids::i_node1_t,      api::iids::i_cauchy_spectrum_t, iids::i_spectrum_t,
                                 iids::i_surface_spectrum_t, iids::i_2d_numeric_t,          iids::i_2d_spectrum_t,
                                 iids::i_y_samplable_2d_t,   iids::i_latlong_spectrum_t,    iids::i_y_samplable_latlong_t,
                                 iface::i_serializable_t::iid};
    // Compared as a whole set, so this list and the one in class_data have to change together.
    EXPECT_EQ(node->supported_interfaces(), listed);
    const auto registry = value_testing::registry();
    const auto& info = registry->class_info(api::clsids::CauchySpectrum);
    EXPECT_EQ(any_map_get<std::string>(info, "class_name"), "CauchySpectrum");
    EXPECT_EQ(any_map_get<std::string>(info, "ui-name"), "Cauchy Spectrum");

    struct answer_t {
        iface::guid_t id;
        bool answered;
    };
    // Listing and answering are separate: i_surface_numeric_t is answered though it is not in the
    // list above, and the marker is the reverse.
    for (const answer_t& a : {answer_t{iids::i_surface_numeric_t, true}, answer_t{iids::i_spectrum_t, true},
                              answer_t{iids::i_y_samplable_latlong_t, true},
                              // a marker only: listed, never answered
                              answer_t{api::iids::i_cauchy_spectrum_t, false}, answer_t{iids::i_pspectrum_t, false},
                              answer_t{iids::i_3d_spectrum_t, false}, answer_t{iids::i_rgb_color_t, false}}) {
        iptr<iface::i_unknown_t> answer;
        EXPECT_EQ(node->query_interface(a.id, answer.slot()), a.answered);
        // A refused query must also leave the output pointer empty, so that a caller who tests the
        // pointer instead of the return value sees the refusal.
        EXPECT_EQ(static_cast<bool>(answer), a.answered);
    }
    const iface::any_map& c = node->plug_info("C");
    EXPECT_EQ(any_map_get<std::string>(c, "desc"), "C coefficient of Cauchy's equation (in micrometers^2).");
    EXPECT_EQ(any_map_get<float>(c, "slider_min"), 0.001f);
    EXPECT_EQ(any_map_get<float>(c, "max"), 0.03f);
    EXPECT_EQ(any_map_get<float>(node->plug_info("B"), "max"), 3.0f);
}

TEST(CauchySpectrum, BadCoefficientsAndWavelengthsGiveFiniteIndices)
{
    const float nan = std::nanf("");
    const float inf = INFINITY;
    struct case_t {
        const char* name;
        float b, c_um2, lambda;
        float expected;
    };
    // Both paths of cauchy_index are covered. The infinite B comes with C = 0 and is caught by
    // finite_or_zero; the other rows reach the check in each lane. 1e33 um^2 times 1e6 is 1e39,
    // above the float maximum of about 3.4e38, and a wavelength of 0 divides 4200 by 0.
    const case_t cases[] = {
        {"NaN B", nan, 0.0042f, 500.0f, 0.0f},
        {"infinite B", inf, 0.0f, 500.0f, 0.0f},
        {"NaN C", 1.5f, nan, 500.0f, 0.0f},
        {"C overflowing in nm^2", 1.5f, 1e33f, 500.0f, 0.0f},
        {"a wavelength of 0 (no pixel sample yet)", 1.5f, 0.0042f, 0.0f, 0.0f},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        auto node = cauchy(c.b, c.c_um2);
        const context_at_t at(c.lambda);
        const spectral_value_t v = query<i_spectrum_t>(node)->evaluate_reflectance(at.context);
        for (int i = 0; i < lanes; ++i)
            EXPECT_EQ(v[i], c.expected);
        EXPECT_TRUE(std::isfinite(query<i_2d_numeric_t>(node)->evaluate({0, 0}, at.context)));
    }
}

TEST(CauchySpectrum, BodyIsTheNodeBodyAndReadPlugsAreNamedBAndC)
{
    iptr<api::i_node1_t> fresh;
    // Written before any update, so the expected stream holds the two plugs and their accepted
    // interfaces and no coefficient values.
    ASSERT_TRUE(create_default_node<cauchy_spectrum_t>(nullptr, nullptr, api::i_node1_t::iid, fresh.slot()));
    EXPECT_EQ(test_bytes::to_hex(node_testing::write_all(fresh)),
              test_bytes::to_hex(new_node_stream(api::clsids::CauchySpectrum,
                                                 {{"B", {iids::i_float_t}}, {"C", {iids::i_float_t}}})));

    // a stream that stored the plugs under other names
    auto node = cauchy(1.6f, 0.01f);
    // One name is changed and the other emptied, so restoring them cannot depend on finding the
    // old names; it has to go by position.
    node->find_plug("B")->set_name("b coefficient");
    node->find_plug("C")->set_name("");
    auto read = round_trip(node);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->plugs().at(0)->name(), "B");
    EXPECT_EQ(read->plugs().at(1)->name(), "C");
    read->update(nullptr, false);
    // Not just the names come back: the renamed plugs still feed the right coefficients, 1.6 for B
    // and 0.01 um^2 = 10000 nm^2 for C.
    EXPECT_EQ(imp_of<cauchy_spectrum_t>(read).b(), 1.6f);
    EXPECT_FLOAT_EQ(imp_of<cauchy_spectrum_t>(read).c_nm2(), 10000.0f);
}

} // namespace
