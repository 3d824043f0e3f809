// The model library's own collection of test models (Debian's assimp-testmodels), each opened as a new
// project the way File > Import opens it: every model either imports, building sound meshes, or shows the
// failure box. The collection is walked in chunks that run as tests of their own, side by side.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/import/assimp_import.h"
#include "app/import/import_testing.h"
#include "core/api/mesh.h"

namespace dorevezuvi::testing {
namespace {

namespace fs = std::filesystem;

const fs::path models_folder = "/usr/share/assimp/models";
constexpr int chunk_count = 12;

const char* const failure_text = "Unable to import the file. This file format version is not supported, please try "
                                 "another format.\n\nBest supported formats: fbx, 3dm, skp, obj.\n\n";

// Every file of the collection in a format the library claims, in a fixed order.
const std::vector<fs::path>& collection()
{
    static const std::vector<fs::path> files = [] {
        std::vector<fs::path> found;
        std::error_code error;
        if (!fs::is_directory(models_folder, error))
            return found;
        Assimp::Importer library;
        for (fs::recursive_directory_iterator it(models_folder, error), end; !error && it != end; it.increment(error)) {
            if (!it->is_regular_file(error))
                continue;
            std::string extension = it->path().extension().string();
            std::transform(extension.begin(), extension.end(), extension.begin(),
                           [](unsigned char c) { return char(std::tolower(c)); });
            if (!extension.empty() && library.IsExtensionSupported(extension))
                found.push_back(it->path());
        }
        std::sort(found.begin(), found.end());
        return found;
    }();
    return files;
}

// Models that must import: were the import to refuse everything, the sweep alone would still pass.
const char* const must_import[] = {"OBJ/spider.obj", "PLY/cube.ply", "STL/Spider_ascii.stl", "FBX/box.fbx",
                                   "Collada/duck.dae", "3DS/fels.3ds", "X/test.x"};

struct outcome_t {
    bool failed = false;
    std::string problem; // empty when the import behaved
};

// Opens one model as a new project and checks what it left behind.
outcome_t open_model(const fs::path& model)
{
    graph_fixture_t f;
    ui_scope_t ui;
    open_assimp_project(model, f.host, f.root);
    outcome_t outcome;
    auto& shown = ui.ui->messages;
    const auto container = named(f.root, "Model (" + model.filename().string() + ")");
    if (!container)
        return {false, "no model container in the project"};
    if (shown.size() > 1)
        return {false, "more than one message"};
    // a failure: the fixed text, then its reason; a success may list what it left out
    if (shown.size() == 1 && shown[0].caption == "Import Failed") {
        const std::string& text = shown[0].text;
        if (text.compare(0, std::strlen(failure_text), failure_text) != 0 || text.size() == std::strlen(failure_text))
            return {false, "a failure without its reason: " + text};
        outcome.failed = true;
        return outcome;
    }
    if (shown.size() == 1 && shown[0].caption != "Import Warnings")
        return {false, "message \"" + shown[0].caption + "\": " + shown[0].text};
    if (ui.ui->units.size() != 1)
        return {false, "the units were not asked once"};
    if (ui.ui->progress.size() != 2 || ui.ui->progress[1].updates.empty() ||
        ui.ui->progress[1].updates.back() != std::pair<int, std::string>{ui.ui->progress[1].maximum, "Done"})
        return {false, "the build dialog did not end at its maximum"};
    for (const auto& node : iface::query<GraphEditor::i_graph_t>(container)->nodes()) {
        auto mesh = iface::query<quorvel::api::i_triangle_mesh_t>(node);
        if (!mesh)
            continue;
        std::vector<sml::float3> positions, normals;
        std::vector<sml::float2> uvs;
        std::vector<std::uint32_t> triangles;
        std::uint64_t group_count = 0;
        std::vector<std::int32_t> groups;
        mesh->get_mesh_data(positions, normals, uvs, triangles, group_count, groups);
        const std::string name = name_of(node);
        if (triangles.size() % 3 != 0 || groups.size() != triangles.size() / 3)
            return {false, name + ": triangles and face groups disagree"};
        for (const auto index : triangles)
            if (index >= positions.size())
                return {false, name + ": a triangle points past the vertices"};
        for (const auto group : groups)
            if (group < 0 || std::uint64_t(group) >= group_count)
                return {false, name + ": a face group past the declared count"};
        for (const auto& p : positions)
            if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2]))
                return {false, name + ": a vertex that is not finite"};
    }
    return outcome;
}

struct assimp_test_models : ::testing::TestWithParam<int> {
    void SetUp() override
    {
        QUORVEL_REQUIRE_CORE();
        if (collection().empty())
            GTEST_SKIP() << "assimp-testmodels is not installed (scripts/install-deps.sh installs it)";
        fs::current_path(folder.path); // the library writes its log into the working folder
    }
    void TearDown() override { fs::current_path(before); }
    fs::path before = fs::current_path();
    temp_folder_t folder;
};

TEST_P(assimp_test_models, EachImportsOrShowsTheFailureBox)
{
    const auto& files = collection();
    std::size_t imported = 0, refused = 0;
    for (std::size_t i = std::size_t(GetParam()); i < files.size(); i += chunk_count) {
        const auto relative = files[i].lexically_relative(models_folder).generic_string();
        SCOPED_TRACE(relative);
        std::cerr << "model " << relative << std::endl; // a crash inside the library names its model
        const outcome_t outcome = open_model(files[i]);
        EXPECT_EQ(outcome.problem, "");
        (outcome.failed ? refused : imported) += 1;
        const bool required = std::find(std::begin(must_import), std::end(must_import), relative) != std::end(must_import);
        if (required) {
            EXPECT_FALSE(outcome.failed) << "refused";
        }
    }
    std::cout << imported << " imported, " << refused << " refused\n";
}

INSTANTIATE_TEST_SUITE_P(chunks, assimp_test_models, ::testing::Range(0, chunk_count));

TEST(assimp_test_models_list, TheRequiredModelsAreInTheCollection)
{
    if (collection().empty())
        GTEST_SKIP() << "assimp-testmodels is not installed";
    for (const char* model : must_import)
        EXPECT_TRUE(std::find(collection().begin(), collection().end(), models_folder / model) != collection().end())
            << model;
}

} // namespace
} // namespace dorevezuvi::testing
