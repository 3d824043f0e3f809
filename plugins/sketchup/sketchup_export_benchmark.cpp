// The SketchUp export beside its peers, in an embedded interpreter running the fake SketchUp:
//  - the walk and export of a model of 100,000 faces in 1,000 groups beside a pure-Ruby loop that calls the
//    same fake methods (visibility, ids, materials, mesh(7), points, uvs, normals, polygons) on the same faces;
//  - save_data of a 30 MB block beside zlib's compress of the same block.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <random>

#include "integration/scene_description.h"
#include "integration/testing/scratch_folder.h"
#include "ruby_calls.h"
#include "sketchup_host.h"

namespace {

using namespace QuorvelSketchUp;

const char* const model_script = R"RUBY(
Sketchup.file_new
model = Sketchup.active_model
1000.times do |g|
  faces = (0...100).map do |f|
    x = f.to_f
    { 'type' => 'face', 'points' => [[x, 0, g], [x + 1, 0, g], [x + 1, 1, g], [x, 1, g]] }
  end
  model.add_entity(model, { 'type' => 'group', 'entities' => faces })
end
def quorvel_reference_walk(model)
  sum = 0.0
  entities = model.entities
  entities.count.times do |i|
    group = entities.at(i)
    next unless group.layer.visible? && group.visible?
    group.entityID
    group.material
    group.transformation.to_a.each { |v| sum += v }
    faces = group.entities
    faces.count.times do |k|
      face = faces.at(k)
      next unless face.visible?
      face.entityID
      face.material
      face.back_material
      mesh = face.mesh(7)
      points = mesh.points
      uvs = mesh.uvs(false)
      points.each_with_index do |p, n|
        q = uvs[n]
        normal = mesh.normal_at(n + 1)
        sum += p.x + p.y + p.z + q.x / q.z + q.y / q.z + normal.x + normal.y + normal.z
      end
      mesh.polygons.each { |poly| sum += poly[0].abs + poly[1].abs + poly[2].abs }
    end
  end
  sum
end
model
)RUBY";

VALUE benchmark_model = Qnil;

// Ours: a new adapter each time, so that nothing is cached from the time before.
void walk_and_export(benchmark::State& state)
{
    for (auto _ : state) {
        sketchup_host_t host;
        auto scene = host.create_scene(&benchmark_model);
        benchmark::DoNotOptimize(scene.get());
    }
}

void ruby_reference_walk(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(evaluate("quorvel_reference_walk(Sketchup.active_model)"));
}

std::vector<unsigned char> project_block()
{
    // Text-like bytes: a block that compresses as project data does.
    std::vector<unsigned char> block(30'000'000);
    std::mt19937 random(11);
    for (auto& b : block)
        b = static_cast<unsigned char>('a' + random() % 16);
    return block;
}

void save_data(benchmark::State& state)
{
    static const auto block = project_block();
    sketchup_host_t host;
    for (auto _ : state) {
        VALUE dictionary = evaluate("Sketchup::AttributeDictionary.new(nil, 'QuorvelRT')");
        benchmark::DoNotOptimize(host.save_data(&dictionary, block));
    }
}

void compress_alone(benchmark::State& state)
{
    static const auto block = project_block();
    std::vector<unsigned char> out(compressBound(uLong(block.size())));
    for (auto _ : state) {
        uLongf length = uLongf(out.size());
        benchmark::DoNotOptimize(compress(out.data(), &length, block.data(), uLong(block.size())));
    }
}

} // namespace

BENCHMARK(walk_and_export)->Unit(benchmark::kMillisecond);
BENCHMARK(ruby_reference_walk)->Unit(benchmark::kMillisecond);
BENCHMARK(save_data)->Unit(benchmark::kMillisecond);
BENCHMARK(compress_alone)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    const QuorvelIntegration::scratch_folder_t temporary;
    ::setenv("TMPDIR", temporary.path().c_str(), 1);
    RUBY_INIT_STACK;
    ruby_init();
    char* options[] = {const_cast<char*>("ruby"), const_cast<char*>("-e"), const_cast<char*>("")};
    ruby_options(3, options);
    int state = 0;
    rb_eval_string_protect("require '" SKETCHUP_FAKE "'; $quorvelEntitiesObserver = Object.new", &state);
    if (!state)
        benchmark_model = rb_eval_string_protect(model_script, &state);
    if (state) {
        rb_eval_string_protect("STDERR.puts $!.full_message", nullptr);
        return 1;
    }
    rb_gc_register_address(&benchmark_model);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ruby_cleanup(0);
    return 0;
}
