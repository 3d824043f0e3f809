#include "app/import/wavelength_files.h"

#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>

#include "app/import/import_testing.h"

namespace dorevezuvi::testing {
namespace {

spectrum_samples_t read(const std::string& text, spectrum_file_kind kind = spectrum_file_kind::spectrum)
{
    std::istringstream in(text);
    return read_spectrum_samples(in, kind);
}

// Reading happens inside the try as well, so an error from either step comes back as text, and an
// empty result means both passed. An exception of another type is not caught and fails the test.
std::string error_of(const std::string& text, spectrum_file_kind kind)
{
    try {
        check_spectrum_samples(read(text, kind), kind);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

// What a spectrum node is handed.
struct recording_spd_t final : api::i_regular_spd_t {
    bool query_interface(const iface::guid_t&, void*) override { return false; }
    // The tests keep this object on the stack, so the counts are constants and release never
    // deletes it.
    std::int32_t add_ref() override { return 1; }
    std::int32_t release() override { return 1; }
    // `n` is the length of both arrays while `c` is the number of samples asked for: the worked
    // example passes 3 pairs and asks for 30. The arrays belong to the caller and are copied for
    // later comparison.
    void set_from_pairs(std::int32_t c, std::int32_t n, const float* w, const float* v, float s) override
    {
        call = "pairs", count = c, scale = s;
        wavelengths.assign(w, w + n);
        values.assign(v, v + n);
    }
    // Here `c` is also the length of `v`, and `wavelengths` stays empty because the two bounds
    // imply them.
    void set_regular(std::int32_t c, float lo, float hi, const float* v, float s) override
    {
        call = "regular", count = c, scale = s, min = lo, max = hi;
        values.assign(v, v + c);
    }
    void reserved() override {}
    std::string call;
    std::int32_t count = 0;
    float scale = 0, min = 0, max = 0;
    std::vector<float> wavelengths, values;
};

TEST(spectrum_files, TheWorkedExampleGivesThirtySamplesFrom400To700)
{
    // The three sample lines use a space, a comma with a space, and a colon, which must all
    // separate alike. The scale turns the numbers into metres, and the result is kept in
    // nanometres: 400 x 1e-9 m is 400 nm.
    const auto s = read("format wavelength-value\nwavelength-scale 1e-9\n400 0.2\n550, 0.5\n700:0.9\n");
    check_spectrum_samples(s, spectrum_file_kind::spectrum);
    recording_spd_t spd;
    fill_spectrum(spd, s, s.values);
    EXPECT_EQ(spd.call, "pairs");
    EXPECT_EQ(spd.count, 30);
    EXPECT_EQ(spd.scale, 1.0f);
    EXPECT_EQ(spd.wavelengths, (std::vector<float>{400, 550, 700}));
    EXPECT_EQ(spd.values, (std::vector<float>{0.2f, 0.5f, 0.9f}));
}

TEST(spectrum_files, MinMaxValuesSpreadOverTheRangeInNanometres)
{
    const auto s = read("format min-max\nmin 4e-7\nmax = 7e-7\n1\n2\n3\n4\n");
    check_spectrum_samples(s, spectrum_file_kind::spectrum);
    recording_spd_t spd;
    fill_spectrum(spd, s, s.values);
    EXPECT_EQ(spd.call, "regular");
    EXPECT_EQ(spd.count, 4);
    // The bounds are held in metres and handed over in nanometres, 4e-7 x 1e9 = 400, so the
    // comparison leaves room for float rounding.
    EXPECT_FLOAT_EQ(spd.min, 400.0f);
    EXPECT_FLOAT_EQ(spd.max, 700.0f);
    EXPECT_EQ(spd.values, (std::vector<float>{1, 2, 3, 4}));
}

TEST(spectrum_files, TokensKeysScalesAndTheRange)
{
    // comments, separators in any mix, scales only for the lines after them, the range's open lower end
    auto s = read("# header\nformat: wavelength-value # trailing\nformat min-max\n"
                  "wavelength-scale=1e-9\n350 1\n351 1\nvalue-scale 2\n830 1\n831 1\nFORMAT x\n");
    // The first format line stands: neither the second one nor FORMAT x replaces it.
    EXPECT_EQ(s.format, "wavelength-value");
    // 350 and 831 fall just outside the accepted range, 351 and 830 just inside.
    EXPECT_EQ(s.wavelengths, (std::vector<float>{351, 830}));
    // The sample at 351 precedes the value-scale line and keeps 1; the one at 830 follows it and
    // becomes 1 x 2 = 2.
    EXPECT_EQ(s.values, (std::vector<float>{1, 2}));

    // a decimal comma splits a number: the line has three tokens and the spectrum reader drops it
    s = read("format wavelength-value\nwavelength-scale 1e-9\n500 0,5\n");
    EXPECT_TRUE(s.values.empty());

    // pairs of an nk file go unscaled into n and k; an extinction that does not convert leaves n to grow
    // alone, and a key line adds to neither
    s = read("format min-max\nvalue-scale 3\n1.5 0.1\n2 y\nx 0.2\n", spectrum_file_kind::refraction_absorption);
    // The line "2 y" still adds its index, which leaves two indices against one extinction for the
    // check to refuse.
    EXPECT_EQ(s.values, (std::vector<float>{1.5f, 2.0f}));
    EXPECT_EQ(s.k_values, (std::vector<float>{0.1f}));

    // triples of an nk file are scaled and filtered by wavelength
    s = read("format wavelength-n-k\nwavelength-scale 1e-9\nvalue-scale 2\n400 1 0.5\n900 1 1\n",
             spectrum_file_kind::refraction_absorption);
    // 900 nm is out of range, so its whole triple goes; the one at 400 gives 1 x 2 = 2 and 0.5 x 2
    // = 1.
    EXPECT_EQ(s.wavelengths, (std::vector<float>{400}));
    EXPECT_EQ(s.values, (std::vector<float>{2}));
    EXPECT_EQ(s.k_values, (std::vector<float>{1}));
}

// Some cases differ by one detail. Without a wavelength-scale, 400 means 400 metres, so no sample
// is left. A negative min counts as missing, but 0 is accepted. In a min-max file, 5e-7 is 500 nm,
// in range, and such a pair among single values is refused; 1e-3 is out of range, so that line
// drops out and the rest passes.
TEST(spectrum_files, EveryFailureHasItsText)
{
    const auto spd = spectrum_file_kind::spectrum;
    const auto nk = spectrum_file_kind::refraction_absorption;
    const struct {
        const char* text;
        spectrum_file_kind kind;
        const char* error;
    } cases[] = {
        {"400 0.2\n", spd, "Invalid format"},
        {"format Wavelength-Value\n", spd, "Invalid format"},
        {"format wavelength-n-k\n", spd, "Invalid format"},
        {"format wavelength-value\n400 0.2\n550 0.5\n", spd, "Can't find any sample in spectrum file"},
        {"format min-max\nmax 7e-7\n1\n", spd, "min wavelength missing"},
        {"format min-max\nmin -1e-7\nmax 7e-7\n1\n", spd, "min wavelength missing"},
        {"format min-max\nmin 0\n1\n", spd, "max wavelength missing"},
        {"format min-max\nmin 0\nmax 7e-7\n1\n", spd, ""},
        {"format min-max\nmin 4e-7\nmax 7e-7\n5e-7 1\n1\n", spd, "Invalid values"},
        {"format min-max\nmin 4e-7\nmax 7e-7\n1e-3 1\n1\n", spd, ""},
        {"format min-max\nmin 7e-7\nmax 4e-7\n1\n2\n", spd, "Invalid values"},
        {"format min-max\nmin 4e-7\nmax 4e-7\n1\n2\n", spd, "Invalid values"},
        {"format wavelength-value\nwavelength-scale 1e-9\n400 1\n0.5\n", spd, "Invalid values"},
        {"format wavelength-value\nwavelength-scale 1e-9\n700 1\n400 2\n", spd, "Invalid values"},
        {"format wavelength-value\nwavelength-scale 1e-9\n400 1\n400 2\n", spd, "Invalid values"},
        {"format wavelength-value\nwavelength-scale 1e-9\n400 nan\n500 1\n", spd, "Invalid values"},
        {"format wavelength-n-k\n", nk, "Can't find any sample in spectrum file"},
        {"format min-max\nmin 4e-7\nmax 7e-7\n1 0.1\n2\n", nk, ""},
        {"format min-max\nmin 4e-7\nmax 7e-7\n1 0.1\n2 y\n", nk, "Invalid values"},
        {"format wavelength-n-k\nwavelength-scale 1e-9\n400 1 0.1\n500 1.1 0.2\n", nk, ""},
        {"format wavelength-value\n", nk, "Invalid format"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(error_of(c.text, c.kind), c.error) << c.text;
}

TEST(spectrum_files, ALineOf2000CharactersIsAnErrorAndOf1999ItIsRead)
{
    const std::string head = "format wavelength-value\nwavelength-scale 1e-9\n400 1\n";
    // "500 2" is 5 characters, so the padding brings the line to exactly 1999, its newline not
    // counted.
    const std::string padded = "500 2" + std::string(1999 - 5, ' ') + "\n";
    EXPECT_EQ(read(head + padded).values.size(), 2u);
    EXPECT_THROW(read(head + "500 2" + std::string(2000 - 5, ' ') + "\n"), std::runtime_error);
}

struct spectrum_import_test : ::testing::Test {
    void SetUp() override
    {
        QUORVEL_REQUIRE_CORE();
    }
    // GoogleTest builds a new fixture object for each test, so graph, undo history and folder
    // start fresh and the node counts below start at zero.
    graph_fixture_t f;
    temp_folder_t folder;
};

TEST_F(spectrum_import_test, TheCommandAddsTheNamedNodeAsOneUndoStep)
{
    const auto path = folder.write("glass.spd", "format wavelength-value\nwavelength-scale 1e-9\n400 0.2\n550, 0.5\n700:0.9\n");
    auto command = import_spectrum_file(path, f.host, vector2f{{2, 7}}, f.root);
    ASSERT_TRUE(command);
    // Making the command leaves the graph alone; the node appears only when the manager executes
    // it.
    EXPECT_TRUE(f.root->nodes().empty());
    f.manager.execute_and_push(command);
    ASSERT_EQ(f.root->nodes().size(), 1u);
    const auto node = *f.root->nodes().begin();
    EXPECT_EQ(name_of(node), "glass spectrum");
    EXPECT_EQ(position_of(node), (vector2f{{2, 7}}));
    f.manager.undo();
    EXPECT_TRUE(f.root->nodes().empty());
}

TEST_F(spectrum_import_test, AnNkFileGivesRefractionLeftAndAbsorptionRight)
{
    const auto path = folder.write("gold.nk", "format wavelength-n-k\nwavelength-scale 1e-9\n400 1.6 1.9\n700 0.2 4\n");
    f.manager.execute_and_push(import_nk_spectrum_file(path, f.host, vector2f{{10, 1}}, f.root));
    ASSERT_EQ(f.root->nodes().size(), 2u);
    EXPECT_EQ(position_of(named(f.root, "gold refraction")), (vector2f{{5, 1}}));
    EXPECT_EQ(position_of(named(f.root, "gold absorption")), (vector2f{{15, 1}}));
    // A single undo has to remove both nodes.
    f.manager.undo();
    EXPECT_TRUE(f.root->nodes().empty());
}

TEST_F(spectrum_import_test, FilesThatCannotBeReadAddNothing)
{
    const auto missing = folder.path / "none.spd";
    const auto bad = folder.write("bad.spd", "format wavelength-value\n");
    // A folder exists but must be refused like a missing file, while the third path opens and
    // fails only for its content.
    for (const auto& [path, text] : {std::pair{missing, "Can't open file!"}, std::pair{folder.path, "Can't open file!"},
                                     std::pair{bad, "Can't find any sample in spectrum file"}}) {
        try {
            import_spectrum_file(path, f.host, vector2f{{0, 0}}, f.root);
            // Reached only if the import did not throw; it records the failure without ending the
            // loop, so the remaining paths are still tried.
            ADD_FAILURE() << path;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), text);
        }
    }
    EXPECT_TRUE(f.root->nodes().empty());
}

} // namespace
} // namespace dorevezuvi::testing
