// The material thumbnail: the built-in preview scene, its render-time objects and its passes.
#include "core/renderer/preview_render.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <stdexcept>
#include <string>

#include <tbb/info.h>
#include <tbb/task_group.h>

#include "core/api/ids.h"
#include "core/api/image_texture.h"
#include "core/api/output.h"
#include "core/api/values.h"
#include "core/api/wavelength_values.h"
#include "core/framework/core.h"
#include "core/framework/core_object.h"
#include "core/framework/node.h"
#include "core/imaging/renderer_output_image.h"
#include "core/lights/emission_sampler.h"
#include "core/scattering/material.h"
#include "core/scene/scene_interfaces.h"
#include "core/values/evaluation.h"

namespace quorvel {

namespace {

using namespace iface::literals;
using iface::iptr;

// Renders a material on a ball before a grey backdrop, pass by pass, into the caller's float
// image. The constructor builds the scene out of ordinary nodes, with the caller's material behind
// a forwarding wrapper, and derives the sampler, camera and integrator factories, the film and one
// memory pool per possible task. Each run_pass prepares these shared objects on one thread, lets
// tasks trace tiles into the film, then converts the film to pixels. advance and should_deliver
// turn the count of finished passes into progress and into the decision to hand out an image. The
// nodes are kept as members because the render-time objects refer to them by plain pointers.
class preview_material_imp_t final : public node_t<preview_material_imp_t, api::i_material_t, i_material_t> {
public:
    preview_material_imp_t(iface::i_unknown_t* controller, iptr<quorvel::i_material_t> wrapped)
        : node_t(controller), wrapped_(std::move(wrapped)), wrapped_node_(iface::query<api::i_node1_t>(wrapped_))
    {
    }
    static const node_class_data_t& class_data()
    {
        // Built on first use and shared by all wrappers; the language makes this initialisation
        // run once even when threads race to it.
        static const node_class_data_t data(node_class_description_t{
            "{6B0E53D4-0F57-4C4B-9A34-2E1D0C9A7F11}"_guid,
            iface::make_class_info("PreviewMaterial", {api::iids::i_node1_t, api::iids::i_material_t, iids::i_material_t}),
            "", {}, {}});
        return data;
    }

    std::uint32_t material_flags() const override { return wrapped_->material_flags(); }
    const material_settings_t* material_settings() const override { return wrapped_->material_settings(); }
    i_surface_scattering_t* scattering() const override { return wrapped_->scattering(); }
    i_surface_displacement_t* displacement() const override { return wrapped_->displacement(); }
    i_surface_area_emission_t* area_emission() const override { return wrapped_->area_emission(); }
    i_surface_directional_emission_t* directional_emission() const override { return wrapped_->directional_emission(); }
    i_medium_t* medium() const override { return wrapped_->medium(); }
    float emission_weight(const wavelength_quadrature_t& quadrature) const override
    {
        return wrapped_->emission_weight(quadrature);
    }
    bsdf_t* create_bsdf(const ray_t& ray, const surface_hit_t& hit, render_context_t& context) const override
    {
        return wrapped_->create_bsdf(ray, hit, context);
    }

    void on_update_begin(update_context_t context, bool) override
    {
        // The wrapped node is not connected to a plug of this wrapper, so updates have to be
        // passed on by hand. The pointer is null when the material does not also answer the node
        // interface, and the step is then skipped.
        if (wrapped_node_)
            wrapped_node_->update(context, false);
    }
    void invalidate() override
    {
        // The wrapped node is invalidated first, then the wrapper through its base, so neither
        // keeps its old state while the other is refreshed.
        if (wrapped_node_)
            wrapped_node_->invalidate();
        node_imp_t::invalidate();
    }

private:
    iptr<quorvel::i_material_t> wrapped_;
    iptr<api::i_node1_t> wrapped_node_;
};
using preview_material_t = node_object_t<preview_material_imp_t>;

// The 128 x 64 light map of the environment: black with one white rectangle, columns 11-20, rows 12-18.
constexpr std::int32_t light_map_width = 128;
constexpr std::int32_t light_map_height = 64;

std::vector<std::uint8_t> preview_environment_pixels()
{
    // Three bytes a pixel, 128 * 64 * 3 = 24576 in all, zeroed so that only the rectangle needs
    // writing. Its first byte, at row 12 and column 11, is (12 * 128 + 11) * 3 = 4641.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(light_map_width) * light_map_height * 3, 0);
    for (std::int32_t row = 12; row <= 18; ++row)
        for (std::int32_t column = 11; column <= 20; ++column)
            for (std::int32_t channel = 0; channel < 3; ++channel)
                pixels[(static_cast<std::size_t>(row) * light_map_width + column) * 3 + channel] = 255;
    return pixels;
}

iptr<api::i_node1_t> make_node(const iface::guid_t& clsid)
{
    const iptr<iface::i_object_factory_t>& registry = core().object_factory();
    iptr<api::i_node1_t> node;
    // The tests run left to right, so a missing registry is never dereferenced; a failed creation
    // and a null result end in the same exception, and callers can use the returned node
    // unchecked.
    if (!registry || !registry->create(clsid, nullptr, nullptr, api::i_node1_t::iid, node.slot()) || !node)
        throw std::runtime_error("a node class of the preview scene is not registered");
    return node;
}

void update_node(const iptr<api::i_node1_t>& node)
{
    api::i_node1_t::update_context_t context = nullptr;
    node->update(context, false);
}

void set_plug(const iptr<api::i_node1_t>& node, const std::string& name, const iptr<api::i_node1_t>& source)
{
    const iptr<api::i_plug1_t> plug = node->find_plug(name);
    if (!plug)
        throw std::runtime_error("the preview scene needs the plug \"" + name + "\"");
    // A plug that takes a single source is emptied first, so the new source replaces the present
    // one; a multiple plug keeps what it has and gains one more. The connections are read afresh
    // on each turn because disconnecting changes the collection.
    if (!plug->is_multiple())
        while (!plug->connections().empty())
            node->disconnect(plug, *plug->connections().begin());
    node->connect(plug, source);
}

// The first source of the named plug as I; null when there is none (the defaults are then kept).
template <class I>
iptr<I> first_source(const iptr<api::i_node1_t>& node, const std::string& name)
{
    // A null node is accepted, so lookups can be chained: if an instance has no transform source,
    // the value setters called on that result also find nothing.
    const iptr<api::i_plug1_t> plug = node ? node->find_plug(name) : nullptr;
    if (!plug || plug->connections().empty())
        return nullptr;
    return iface::query<I>(*plug->connections().begin());
}

// Changes the value node that already feeds the plug instead of connecting a new one. A missing
// plug, source or interface is passed over silently, whereas set_plug throws for an unknown name.
template <class I, class... Args>
void set_source_value(const iptr<api::i_node1_t>& node, const std::string& name, Args&&... args)
{
    if (const iptr<I> value = first_source<I>(node, name))
        value->set_value(std::forward<Args>(args)...);
}

} // namespace

iptr<api::i_node1_t> make_preview_material(iface::i_unknown_t* material_node)
{
    iptr<i_material_t> material;
    // Both a null node and one without the material interface are refused here, so the wrapper can
    // forward to wrapped_ without checking it.
    if (!material_node || !material_node->query_interface(i_material_t::iid, material.slot()))
        throw std::invalid_argument("a material preview needs a node that answers the material interface");
    iptr<api::i_node1_t> node;
    create_node<preview_material_t>(nullptr, api::i_node1_t::iid, node.slot(), material);
    return node;
}

// Builds in dependency order: nodes and their values first, then the factories made from them,
// then the setup that ties the factories to the scene and the image size. Any failure leaves as an
// exception, so a constructed object is ready for run_pass.
preview_render_t::preview_render_t(iface::i_unknown_t* node, std::int32_t width, std::int32_t height,
                                   std::shared_ptr<float> image, const preview_pause_flag_t* pause_flag)
    : preview_task_t(node, width, height, std::move(image), pause_flag)
{
    // one edit around the build: the value setters' own brackets nest inside it
    edit_bracket_t edit;
    // its begin waited for a pass that ended the process: nothing is built
    if (core().ending())
        throw process_ends_t();

    const iptr<api::i_node1_t> sphere = make_node(api::clsids::SphereSurface);
    const iptr<api::i_node1_t> material = make_preview_material(node);
    const iptr<api::i_node1_t> ball = make_node(api::clsids::SurfaceInstance);
    update_node(ball);
    set_plug(ball, "geometry", sphere);
    // The ball is connected to the wrapper, not to the caller's own node.
    set_plug(ball, "material", material);

    // Stand-in until the checker texture exists: a uniform light grey backdrop.
    const iptr<api::i_node1_t> plane = make_node(api::clsids::PlaneSurface);
    const iptr<api::i_node1_t> diffuse = make_node(clsids::DiffuseScattering);
    update_node(diffuse);
    set_source_value<api::i_rgb_spectrum_t>(diffuse, "reflectance", 0.75f, sml::float3{{1.0f, 1.0f, 1.0f}});
    const iptr<api::i_node1_t> backdrop_material = make_node(api::clsids::GenericMaterial);
    update_node(backdrop_material);
    set_plug(backdrop_material, "scattering", diffuse);
    const iptr<api::i_node1_t> backdrop = make_node(api::clsids::SurfaceInstance);
    update_node(backdrop);
    // This is the transform node the backdrop already has, so its values are edited in place. The
    // backdrop ends up at z = 6 and the eye at z = -2.2, which puts it 8.2 units away along the
    // view axis, behind the ball at the origin.
    const iptr<api::i_node1_t> place = first_source<api::i_node1_t>(backdrop, "transform");
    set_source_value<api::i_float3_t>(place, "scale", sml::float3{{11.0f, 11.0f, 11.0f}});
    set_source_value<api::i_float3_t>(place, "rotation", sml::float3{{90.0f, 0.0f, 0.0f}});
    set_source_value<api::i_float3_t>(place, "translation", sml::float3{{0.0f, 0.0f, 6.0f}});
    set_plug(backdrop, "geometry", plane);
    // The instance takes in its new geometry before its material plug is looked up and connected.
    update_node(backdrop);
    set_plug(backdrop, "material", backdrop_material);

    // a dark environment with one bright rectangle of light
    const iptr<api::i_node1_t> environment = make_node(api::clsids::HDRIEnvironment);
    const iptr<api::i_node1_t> light_map = make_node(api::clsids::ImageTextureRGB8);
    const std::vector<std::uint8_t> pixels = preview_environment_pixels();
    iface::query<api::i_image_texture_rgb8_t>(light_map)->set_data(light_map_width, light_map_height, pixels.data(), 2.2f);
    update_node(light_map);
    set_source_value<api::i_rgb_spectrum_t>(light_map, "scale", 40.0f, sml::float3{{1.0f, 1.0f, 1.0f}});
    update_node(environment);
    set_plug(environment, "environment", light_map);

    scene_node_ = make_node(api::clsids::Scene);
    update_node(scene_node_);
    // Both connections go to the same plug without clearing it, so the ball and the backdrop stay
    // in the scene together.
    scene_node_->connect(scene_node_->find_plug("instances"), ball);
    scene_node_->connect(scene_node_->find_plug("instances"), backdrop);
    set_plug(scene_node_, "environment", environment);
    update_node(scene_node_);
    // The queried reference ends with this statement; scene_node_ is what keeps the object behind
    // scene_ alive. filter_ and filter_node_ below follow the same rule.
    scene_ = iface::query<i_scene_t>(scene_node_).get();

    camera_node_ = make_node(api::clsids::PinholeCamera);
    update_node(camera_node_);
    const iptr<api::i_node1_t> look = first_source<api::i_node1_t>(camera_node_, "transform");
    set_source_value<api::i_float3_t>(look, "eye", sml::float3{{0.0f, 0.0f, -2.2f}});
    set_source_value<api::i_float3_t>(look, "target", sml::float3{{0.0f, 0.0f, 0.0f}});
    set_source_value<api::i_float3_t>(look, "up", sml::float3{{0.0f, 1.0f, 0.0f}});
    update_node(camera_node_);
    camera_factory_ = iface::query<i_camera_t>(camera_node_)->create_factory();

    film_node_ = make_node(clsids::ImageFilm);
    update_node(film_node_);
    film_ = iface::query<i_film_t>(film_node_);
    filter_node_ = make_node(clsids::MitchellFilter);
    update_node(filter_node_);
    filter_ = iface::query<i_filter_t>(filter_node_).get();

    sampler_node_ = make_node(clsids::LowDiscrepancySampler);
    update_node(sampler_node_);
    set_source_value<api::i_float_t>(sampler_node_, "samples per pixel", 2.0f);
    // Updated again after the value changed and before the factory is created, so that the factory
    // is made from a node that has seen 2 samples per pixel. The integrator node below goes
    // through the same sequence.
    update_node(sampler_node_);
    sampler_factory_ = iface::query<i_sampler_t>(sampler_node_)->create_factory();

    integrator_node_ = make_node(api::clsids::PathTraceIntegrator);
    update_node(integrator_node_);
    set_source_value<api::i_int_t>(integrator_node_, "num light samples", 5);
    set_source_value<api::i_int_t>(integrator_node_, "max path length", 4);
    update_node(integrator_node_);
    integrator_factory_ = iface::query<i_integrator_t>(integrator_node_)->create_factory();

    // A constant opacity of 1 for the whole image. It is held in a member because prepare receives
    // only a plain pointer to it.
    opacity_node_ = make_node(api::clsids::Float);
    iface::query<api::i_float_t>(opacity_node_)->set_value(1.0f);
    update_node(opacity_node_);

    // Checked before the setup below dereferences these pointers.
    if (!scene_ || !camera_factory_ || !film_ || !filter_ || !sampler_factory_ || !integrator_factory_)
        throw std::runtime_error("the preview scene could not be set up");

    const sml::int2 size{{width, height}};
    const sml::int2 tile{{tile_size, tile_size}};
    // The integrator is prepared last because it is handed the sampler factory, the camera
    // factory, the scene and the emission sampler, which therefore have to exist and be set up by
    // then.
    sampler_factory_->setup(size, tile, scene_, camera_factory_.get());
    camera_factory_->set_scene(size, scene_);
    emission_sampler_ = make_line_shared<emission_sampler_t>(*scene_);
    // In light path notation this accepts paths from the camera through zero or more events of any
    // kind to a light.
    const std::vector<lpe_rule_set_t> rules{lpe_rule_set_t{"C<.>*L"}};
    integrator_factory_->prepare(size, rules, sampler_factory_.get(), camera_factory_.get(), scene_, nullptr,
                                 iface::query<i_2d_numeric_t>(opacity_node_).get(), emission_sampler_.get());
    // One pool per task that may run at once, and at least one. The film is initialised with the
    // same count, so run_pass must not start more tasks than this.
    const std::size_t n = static_cast<std::size_t>(std::max(1, tbb::info::default_concurrency()));
    pools_ = sys::make_thread_pools<memory_pool_t>(n);
    std::vector<film_layer_t> layers;
    // The layers come from the prepared integrator and must be collected before the film is
    // initialised with them.
    integrator_factory_->declare_film_layers(layers);
    film_->init(size, tile, n, {filter_}, layers);
}

// Users go before what they use: the integrator factory was given pointers to the other three, and
// the sampler factory one to the camera factory. The scene node is a member and outlives this
// body, so the emission sampler's scene is still there when it is released.
preview_render_t::~preview_render_t()
{
    pools_.clear();
    integrator_factory_.reset();
    sampler_factory_.reset();
    camera_factory_.reset();
    emission_sampler_.reset();
}

void preview_render_t::run_pass(std::uint64_t task_count)
{
    if (is_cancelled())
        return;
    // Old requests are dropped, the integrator asks for the sample arrays it needs, and only then
    // does the sampler prepare the pass, so the requests are known when it does. passes_done_
    // serves as the zero-based index of the pass.
    sampler_factory_->clear_requests();
    integrator_factory_->request_sample_arrays();
    sampler_factory_->prepare_pass(passes_done_, 1.0f);
    integrator_factory_->begin_pass(passes_done_);
    film_->begin_pass(passes_done_);
    camera_factory_->begin_pass(passes_done_);
    // a budget above the pool count would index past the pools
    const std::size_t tasks = static_cast<std::size_t>(std::clamp<std::uint64_t>(task_count, 1, pools_.size()));
    tbb::task_group group;
    for (std::size_t task = 0; task < tasks; ++task)
        group.run([this, task] { render_tiles(task); });
    // Waits for the tasks, which use this object and the shared film, and rethrows an exception
    // from one of them, such as the bad_alloc of render_tiles.
    group.wait();
    // An interrupted pass is not counted and does not rewrite the image; the next call starts
    // again with the same pass index.
    if (paused())
        return;

    const std::int64_t total = sampler_factory_->total_samples();
    // The scale is one over the samples taken so far, 0.25 after 4 for instance; with none it is
    // 0, which avoids a division by zero.
    film_->splat(static_cast<std::int32_t>(tasks), total > 0 ? 1.0f / static_cast<float>(total) : 0.0f, nullptr);
    const iptr<renderer_output_image_t> output = make_renderer_output_image(film_, api::layout_rgb, 0, false);
    const iptr<api::i_output_image_t> as_image = iface::query<api::i_output_image_t>(output);
    const sml::int2 size{{width(), height()}};
    const iptr<api::i_output_image_region_t> region = as_image->create_region(sml::int2{{0, 0}}, size, size);
    // A row is width * 12 bytes, three 4-byte floats a pixel, so 128 pixels take 1536. The last
    // argument is 1 / 2.2. Without a region the image keeps its former content, but the pass still
    // counts.
    if (region)
        region->get_pixels(api::channel_float32, api::layout_rgb, width() * 12, image().get(), 0.45454544f);
    if (++passes_done_ >= pass_count)
        done_ = true;
}

void preview_render_t::advance()
{
    progress_ = static_cast<float>(passes_done_) / static_cast<float>(pass_count);
    // Adds the share of one pass; should_deliver compares the sum with a tenth of the whole render
    // and resets it.
    delivery_accumulator_ = 1.0f / static_cast<float>(pass_count) + delivery_accumulator_;
}

// The first and last passes always deliver and leave the accumulator alone; between them an image
// is due once more than a tenth of the passes has accumulated. If pass_count were 64, seven passes
// would give 7 / 64 = 0.109 and trigger one. Asking changes state, so it should be asked once per
// pass.
bool preview_render_t::should_deliver()
{
    if (passes_done_ == 1 || passes_done_ == pass_count)
        return true;
    if (delivery_accumulator_ > 0.1f) {
        delivery_accumulator_ = 0.0f;
        return true;
    }
    return false;
}

void preview_render_t::render_tiles(std::size_t task)
{
    // Each taken object goes back however the task ends.
    struct held_t {
        preview_render_t& render;
        sampler_t* sampler = nullptr;
        i_camera_instance_t* camera = nullptr;
        i_integrator_instance_t* integrator = nullptr;
        ~held_t()
        {
            // The integrator instance goes first, then the sampler and camera it traced with. The
            // pointers start as null, so when only some objects could be taken, the others are
            // passed here as null.
            render.integrator_factory_->delete_instance(integrator);
            render.sampler_factory_->return_sampler(sampler);
            render.camera_factory_->destroy_instance(camera);
        }
    } held{*this};
    held.sampler = sampler_factory_->take_sampler();
    held.camera = camera_factory_->create_instance();
    held.integrator = integrator_factory_->create_instance();
    if (!held.sampler || !held.camera || !held.integrator)
        throw std::bad_alloc();
    // Each task of a pass has its own index, so its pool needs no lock.
    memory_pool_t& pool = *pools_[task];
    pool.reset();
    // Declared after held and thus destroyed before it, so the context never outlives the camera
    // and sampler it points to.
    render_context_t context(task, scene_, nullptr, &pool, held.camera, held.sampler);
    float position[2];
    // A pause is noticed between tiles only; a tile once begun is sampled to its end.
    while (!paused() && held.sampler->next_tile())
        while (held.sampler->next_sample(position)) {
            // The context is reused from sample to sample, so the weight is put back to one before
            // each trace.
            context.lane_weight = spectral_value_t(1.0f);
            context.pixel_sample = &held.sampler->sample;
            film_sample_list_t samples;
            held.integrator->trace_sample(samples, context);
            held.sampler->add_sample(*film_, &samples.head, context);
            // Must follow add_sample: whatever the trace placed in the pool is needed until the
            // film has taken the sample. Resetting for each sample keeps the pool from growing
            // with the tile.
            pool.reset();
        }
}

} // namespace quorvel
