// The SketchUp host adapter in an embedded interpreter running the fake SketchUp: what a build keeps
// between builds and what each edit makes it walk again.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "integration/scene_description.h"
#include "integration/testing/scratch_folder.h"
#include "integration/text.h"
#include "ruby_calls.h"
#include "sketchup_host.h"

namespace {

using namespace QuorvelSketchUp;
using namespace QuorvelIntegration;
using iface::iptr;
using iface::query;

// Two nested groups beside a third, a group whose own material is used by no face of its, and a face
// painted with that same material elsewhere.
const char* const nested_model = R"({
 "materials": [{"name": "red", "color": [255, 0, 0]}, {"name": "blue", "color": [0, 0, 255]},
               {"name": "wood", "texture": {"filename": "wood.png", "size": [10, 10], "pixels": [[[90, 60, 30, 255]]]}}],
 "entities": [
  {"type": "group", "name": "outer", "entities": [
    {"type": "group", "name": "inner", "entities": [{"type": "face", "points": [[0, 0, 0], [1, 0, 0], [1, 1, 0]]}]}]},
  {"type": "group", "name": "side", "entities": [{"type": "face", "points": [[0, 0, 0], [2, 0, 0], [2, 2, 0]]}]},
  {"type": "group", "name": "painted", "material": "wood",
   "entities": [{"type": "face", "points": [[0, 0, 0], [3, 0, 0], [3, 3, 0]], "material": "blue"}]},
  {"type": "group", "name": "user", "entities": [{"type": "face", "name": "wood face", "points": [[0, 0, 0], [4, 0, 0], [4, 4, 0]], "material": "wood"}]},
  {"type": "group", "name": "hidden", "hidden": true, "entities": [{"type": "face", "points": [[0, 0, 0], [5, 0, 0], [5, 5, 0]], "material": "red"}]}]
})";

class SketchUpHost : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string file = (scratch_.path() / "model.json").string();
        std::ofstream(file) << nested_model;
        model_ = evaluate("Sketchup.open_file('" + file + "'); Sketchup.active_model");
        rb_gc_register_address(&model_);
    }
    void TearDown() override { rb_gc_unregister_address(&model_); }

    VALUE named(const char* name) { return call(model_, "named", {new_string(name)}); }
    std::int32_t id_of(const char* name) { return entity_id_of(named(name)); }
    iptr<i_scene_t> build() { return query<i_scene_t>(host_.create_scene(&model_)); }
    // The transforms below the model's: one per visible top-level container.
    static std::set<i_model_object_t*> top_level(const iptr<i_scene_t>& scene)
    {
        std::set<i_model_object_t*> out;
        for (const auto& child : query<i_group_t>(scene)->children())
            if (!query<i_group_t>(child)->children().empty() && !query<i_camera_t>(*query<i_group_t>(child)->children().begin()))
                for (const auto& grandchild : query<i_group_t>(child)->children())
                    out.insert(grandchild.get());
        return out;
    }

    QuorvelIntegration::scratch_folder_t scratch_;
    VALUE model_ = Qnil;
    sketchup_host_t host_;
};

TEST_F(SketchUpHost, MovingAGroupRebuildsItAndItsAncestorsOnly)
{
    // the scenes are held, so that no new object can take the address of a released one
    const auto first_scene = build(), second_scene = build();
    const auto first = top_level(first_scene);
    const auto again = top_level(second_scene);
    EXPECT_EQ(first, again);   // nothing changed: the very same transforms
    ASSERT_TRUE(host_.transform_cached(id_of("inner")));

    host_.entity_modified(named("inner"));
    EXPECT_FALSE(host_.transform_cached(id_of("inner")));
    EXPECT_FALSE(host_.transform_cached(id_of("outer")));
    EXPECT_FALSE(host_.transform_cached(-1));
    EXPECT_TRUE(host_.transform_cached(id_of("side")));
    EXPECT_TRUE(host_.transform_cached(id_of("user")));

    const auto after_scene = build();
    const auto after = top_level(after_scene);
    std::vector<i_model_object_t*> kept;
    std::set_intersection(first.begin(), first.end(), after.begin(), after.end(), std::back_inserter(kept));
    // side, painted and user come back as they were; outer is new
    EXPECT_EQ(3u, kept.size());
    EXPECT_EQ(first.size(), after.size());
}

TEST_F(SketchUpHost, AGroupShownAfterABuildAppears)
{
    const std::size_t before = top_level(build()).size();
    EXPECT_FALSE(host_.transform_cached(id_of("hidden")));
    call(named("hidden"), "visible=", {Qtrue});
    host_.entity_modified(named("hidden"));
    EXPECT_EQ(before + 1, top_level(build()).size());
}

TEST_F(SketchUpHost, ChangingAMaterialReachesEveryUser)
{
    build();
    ASSERT_TRUE(host_.transform_cached(id_of("user")));
    // wood has two objects: the painted group's, which no mesh uses, and the face's. Whichever comes
    // first, the face's container is walked again.
    host_.material_modified(call(call(model_, "materials"), "[]", {new_string("wood")}));
    EXPECT_FALSE(host_.transform_cached(id_of("user")));
    EXPECT_TRUE(host_.transform_cached(id_of("side")));
}

TEST_F(SketchUpHost, TexturesOfKeptMaterialsStay)
{
    build();
    const std::filesystem::path folder(QuorvelIntegration::wide_to_utf8(host_.texture_folder_path()));
    const auto files = [&] {
        std::set<std::string> out;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            out.insert(entry.path().filename().string());
        return out;
    };
    const auto written = files();
    ASSERT_FALSE(written.empty());
    // the wood picture is opaque everywhere: it gets no opaqueness picture
    for (const auto& name : written)
        EXPECT_EQ(std::string::npos, name.find("_op.png")) << name;
    // an edit elsewhere: the face keeps its material object, and the file it names stays
    host_.entity_modified(named("side"));
    build();
    for (const auto& name : written)
        EXPECT_TRUE(files().count(name)) << name;
}

} // namespace

// The interpreter keeps some of its allocations to the end of the process: no leak check here.
extern "C" int __lsan_is_turned_off() { return 1; }

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Each run has a temporary folder, and so a texture folder, of its own.
    const QuorvelIntegration::scratch_folder_t temporary;
    ::setenv("TMPDIR", temporary.path().c_str(), 1);
    RUBY_INIT_STACK;
    ruby_init();
    char* options[] = {const_cast<char*>("ruby"), const_cast<char*>("-EUTF-8:UTF-8"), const_cast<char*>("-e"),
                       const_cast<char*>("")};
    ruby_options(4, options);
    int state = 0;
    rb_eval_string_protect("require '" SKETCHUP_FAKE "'; $quorvelEntitiesObserver = Object.new", &state);
    if (state) {
        rb_eval_string_protect("STDERR.puts $!.full_message", nullptr);
        return 1;
    }
    const int result = RUN_ALL_TESTS();
    ruby_cleanup(0);
    return result;
}
