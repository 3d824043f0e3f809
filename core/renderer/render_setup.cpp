// The render set-up: the renderer node's update hook turns what its plugs hold into the render-time
// objects (image size and cap, output images and their light-path rules, the film, the prepared
// factories, the emission sampler and the per-thread pools).
#include <algorithm>

#include "core/framework/core.h"
#include "core/framework/core_log.h"
#include "core/framework/plug.h"
#include "core/integrators/lpe_parser.h"
#include "core/lights/emission_sampler.h"
#include "core/renderer/direct_shader.h"
#include "core/renderer/quick_shader.h"
#include "core/renderer/integrator_renderer.h"
#include "core/renderer/lpe_output.h"
#include "core/scene/scene_interfaces.h"

namespace quorvel {

namespace {

const lpe_rule_set_t beauty_color_rules{"C<.>*L"};
const lpe_rule_set_t beauty_coverage_rules{"C<Ts>*B"};
// share of a tile's pixels that a preview pass samples once the first passes are over
constexpr float tile_sample_factor = 0.5f;

// The integrator leaves out an expression that does not parse; the core log says which output's list
// held it.
void report_unparsed(const std::string& output, const char* list, const expression_set_t& expressions)
{
    for (const std::string& expression : expressions) {
        const lpe_parse_result_t parsed = lpe_parse(expression.c_str());
        if (!parsed.tree)
            core_log("IntegratorRenderer: light-path output \"" + output + "\" (" + list +
                     "): " + lpe_parse_error_line(parsed) + " in \"" + expression + "\"");
    }
}

} // namespace

void integrator_renderer_imp_t::rebuild_outputs()
{
    outputs_.clear();
    output_images_.clear();
    rule_sets_.clear();
    filters_.clear();
    const auto publish = [this](const std::string& name, iface::iptr<renderer_output_image_t> image) {
        outputs_.emplace(name, iface::query<api::i_output_t>(image));
        output_images_.push_back(std::move(image));
    };
    // A list without a filter (a description read before its first update) is reconstructed with the
    // renderer's filter rather than with none.
    const auto add_rules = [this](expression_set_t rules, i_filter_t* filter) {
        rule_sets_.push_back(std::move(rules));
        filters_.push_back(filter ? filter : filter_);
    };
    const auto add_output_rules = [&](const std::string& output, const char* list, expression_set_t rules,
                                      i_filter_t* filter) {
        report_unparsed(output, list, rules);
        add_rules(std::move(rules), filter);
    };
    // Custom outputs take the first slots, in connection order. One that would publish a name already
    // taken, or whose id is empty, is left out whole: it takes no slot and reads no rules.
    for (i_output_desc_t* description : output_descriptions_) {
        const std::string name = description->name();
        if (name == "beauty" || !iface::query<i_lpe_output_desc_t>(description))
            continue;
        const auto gray = iface::query<i_lpe_gray_output_desc_t>(description);
        const auto rgba = gray ? nullptr : iface::query<i_lpe_rgba_output_desc_t>(description);
        const auto rgb = gray || rgba ? nullptr : iface::query<i_lpe_rgb_output_desc_t>(description);
        if (!gray && !rgba && !rgb)
            continue;
        const std::vector<std::string> names = gray   ? std::vector<std::string>{name + "(gray)"}
                                               : rgba ? std::vector<std::string>{name + "(rgba)", name + "(rgb)",
                                                                                 name + "(alpha)"}
                                                      : std::vector<std::string>{name + "(rgb)"};
        if (name.empty()) {
            core_log("IntegratorRenderer: the light-path output \"" + names.front() +
                     "\" is left out: its id is empty");
            continue;
        }
        const auto taken = std::find_if(names.begin(), names.end(),
                                        [this](const std::string& n) { return outputs_.count(n) != 0; });
        if (taken != names.end()) {
            core_log("IntegratorRenderer: the light-path output \"" + name +
                     "\" is left out: an earlier output is named \"" + *taken + "\"");
            continue;
        }
        const auto slot = static_cast<std::int32_t>(rule_sets_.size());
        if (gray) {
            publish(names[0], make_renderer_output_image(film_, api::layout_gray, slot, gray->negated()));
            add_output_rules(name, "expressions", gray->expressions(), gray->filter());
        } else if (rgba) {
            const bool rgb_negated = rgba->rgb_negated();
            const bool alpha_negated = rgba->alpha_negated();
            publish(names[0], make_renderer_output_image(film_, api::layout_rgba, slot, rgb_negated, slot + 1,
                                                         alpha_negated));
            publish(names[1], make_renderer_output_image(film_, api::layout_rgb, slot, rgb_negated));
            publish(names[2], make_renderer_alpha_image(film_, slot + 1, alpha_negated));
            add_output_rules(name, "rgb expressions", rgba->rgb_expressions(), rgba->rgb_filter());
            add_output_rules(name, "alpha expressions", rgba->alpha_expressions(), rgba->alpha_filter());
        } else {
            publish(names[0], make_renderer_output_image(film_, api::layout_rgb, slot, rgb->negated()));
            add_output_rules(name, "expressions", rgb->expressions(), rgb->filter());
        }
    }
    beauty_color_slot_ = static_cast<std::int32_t>(rule_sets_.size());
    beauty_alpha_slot_ = beauty_color_slot_ + 1;
    publish("beauty(rgba)", make_renderer_output_image(film_, api::layout_rgba, beauty_color_slot_, false,
                                                       beauty_alpha_slot_, true));
    publish("beauty(rgb)", make_renderer_output_image(film_, api::layout_rgb, beauty_color_slot_, false));
    publish("beauty(alpha)", make_renderer_alpha_image(film_, beauty_alpha_slot_, true));
    add_rules(beauty_color_rules, filter_);
    add_rules(beauty_coverage_rules, filter_);
}

void integrator_renderer_imp_t::on_update(update_context_t)
{
    set_up_done_.store(false);
    if (!scene_ || !camera_factory_ || !integrator_factory_ || !sampler_factory_)
        throw std::logic_error("IntegratorRenderer: the render set-up ran before its plugs were read");

    applied_cap_ = pixel_cap_;
    const sml::int2 size = capped_resolution(sml::int2{{width_, height_}}, pixel_cap_);
    width_ = size[0];
    height_ = size[1];
    // A cap that leaves the film's size as it is keeps the outputs, and with them the hosts' update callbacks;
    // one that changes it needs outputs and a film of the new size.
    const sml::int2 film_size = film_->resolution();
    if (film_size[0] != width_ || film_size[1] != height_)
        rebuild_ = true;
    inverse_width_ = 1.0f / static_cast<float>(width_);
    inverse_height_ = 1.0f / static_cast<float>(height_);
    const sml::int2 tile{{render_limits::tile_size, render_limits::tile_size}};

    // the replaced outputs stay alive until the dependents have let go of them
    const output_list_t previous = outputs_;
    const std::vector<iface::iptr<renderer_output_image_t>> previous_images = output_images_;
    const std::vector<lpe_rule_set_t> previous_rules = rule_sets_;
    const std::vector<i_filter_t*> previous_filters = filters_;
    const std::int32_t previous_color_slot = beauty_color_slot_;
    try {
        if (rebuild_)
            rebuild_outputs();

        sampler_factory_->setup(size, tile, scene_, camera_factory_.get());
        camera_factory_->set_scene(size, scene_);
        emission_sampler_ = make_line_shared<emission_sampler_t>(*scene_);
        integrator_factory_->prepare(size, rule_sets_, sampler_factory_.get(), camera_factory_.get(), scene_,
                                     background_image_, background_opacity_, emission_sampler_.get());

        const std::size_t n = static_cast<std::size_t>(std::max(core().default_thread_count(), 1));
        pools_ = sys::make_thread_pools<memory_pool_t>(n);

        if (rebuild_) {
            std::vector<film_layer_t> layers;
            integrator_factory_->declare_film_layers(layers);
            film_->init(size, tile, n, filters_, layers);
            rebuild_ = false;
        }
        // the old shaders go first: they point at what the new ones replace
        quick_shader_.reset();
        direct_shader_.reset();
        quick_shader_ = make_line_shared<quick_shader_t>(scene_, camera_factory_.get(), film_.get(), filter_, size,
                                                         tile, tile_sample_factor, beauty_color_slot_,
                                                         beauty_alpha_slot_);
        direct_shader_ = make_line_shared<direct_shader_t>(scene_, emission_sampler_.get(), camera_factory_.get(),
                                                           film_.get(), filter_, background_image_,
                                                           background_opacity_, size, tile, tile_sample_factor,
                                                           rule_sets_, n);
    } catch (...) {
        // The outputs that the film still has keep being published: the ones made for the film that could
        // not be built would read slots it does not have. The next set-up builds them again.
        if (rebuild_) {
            outputs_ = previous;
            output_images_ = previous_images;
            rule_sets_ = previous_rules;
            filters_ = previous_filters;
            beauty_color_slot_ = previous_color_slot;
            beauty_alpha_slot_ = previous_color_slot + 1;
        }
        throw;
    }
    quick_shader_->set_cut_request([this] { return cut_requested(); });
    direct_shader_->set_cut_request([this] { return cut_requested(); });
    ++set_ups_;
    set_up_done_.store(true);

    // The nodes fed by the renderer read its new outputs. One that is updating now (its update brought the
    // renderer up to date) reads them when its own hooks run, right after this.
    const dependents_t dependents = this->dependents();
    for (api::i_plug1_t* plug : dependents) {
        const plug_imp_t* own = plug_imp_of(plug);
        if (own && own->owner_node() && own->owner_node()->is_updating())
            continue;
        if (const iface::iptr<api::i_node1_t> owner = plug->owner())
            owner->update(nullptr, true);
    }
}

} // namespace quorvel
