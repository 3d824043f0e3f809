// The Instancer: class data and plugs, the ground scene, the scatter of copies over the grid with its
// random stream, the drop onto the ground and the copies' matrices.
#include "core/scene/instancer.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include <boost/random/mersenne_twister.hpp>
#include <boost/random/uniform_int_distribution.hpp>
#include <boost/random/uniform_real_distribution.hpp>

#include "core/framework/class_table.h"
#include "core/framework/embree_device.h"
#include "core/framework/node_class.h"
#include "core/framework/wavelengths.h"
#include "core/framework/vector.h"
#include "core/scene/instancer_instance.h"
#include "core/scene/scene_node.h"
#include "core/scene/surface_instance.h"

namespace quorvel {

namespace {

// The plugs' defaults; the build reads them too when a value plug's source does not answer.
constexpr ivec4_t default_num_instances{2, 1, 2, 0};
constexpr std::int32_t default_seed = 143244;
constexpr vector4_t default_translation{1, 1, 1, 0};
constexpr vector4_t zero3{0, 0, 0, 0};
// Zero leaves the size alone, because scatter adds the scale terms to 1.
constexpr float default_uniform_scale = 0.0f;
constexpr bool default_normal_align = false;

iface::any_map plug_texts(const char* ui_name, const char* desc)
{
    iface::any_map info;
    info["ui-name"] = std::string(ui_name);
    info["desc"] = std::string(desc);
    return info;
}

iface::any_map num_instances_texts()
{
    iface::any_map info = plug_texts("Num Instances", "Number if instances along the X, Y and Z axis.");
    // This range is given to the plug as information; scatter does not apply it. A count of zero
    // or less on an axis makes its loop run no cell.
    info["min"] = sml::int3{{1, 1, 1}};
    info["max"] = sml::int3{{1000000, 1000000, 1000000}};
    return info;
}

plug_declaration_t float3_plug(std::int32_t index, const char* name, const vector4_t& value, const char* ui_name,
                               const char* desc)
{
    return plug_declaration_t{index, name, {iids::i_float3_t}, false, float3_t::default_source(value),
                              plug_texts(ui_name, desc)};
}

// Serves both the uniform scale and its variance, which share the default of 0.
plug_declaration_t float_plug(std::int32_t index, const char* name, const char* ui_name, const char* desc)
{
    return plug_declaration_t{index, name, {iids::i_float_t}, false, float_t::default_source(default_uniform_scale),
                              plug_texts(ui_name, desc)};
}

template <class I, class Value>
Value value_or(const I* source, const Value& fallback)
{
    // The source is read when the build runs, not when the plug was connected, so the pointer must
    // still be held by its connection at that moment.
    return source ? source->value() : fallback;
}

vector4_t xyz(float x, float y, float z) { return vector4_t{x, y, z, 0.0f}; }

affine_matrix_t translation_matrix(const vector4_t& p)
{
    affine_matrix_t m = identity_affine_matrix;
    // w = 1 marks the origin as a point, unlike the vectors from xyz(), whose w is 0.
    m.origin = vector4_t{p.x, p.y, p.z, 1.0f};
    return m;
}

affine_matrix_t diagonal_matrix(const vector4_t& s)
{
    affine_matrix_t m = identity_affine_matrix;
    m.x_axis.x = s.x;
    m.y_axis.y = s.y;
    m.z_axis.z = s.z;
    return m;
}

// What a build reads from the value plugs.
struct scatter_values_t {
    // Filled once at the start of scatter, so every cell of a build works with the same values.
    ivec4_t n;
    std::uint32_t seed;
    vector4_t translation, translation_variance;
    vector4_t rotation, rotation_variance; // radians
    float uniform_scale, uniform_scale_variance;
    vector4_t scale, scale_variance;
    bool normal_align;
    affine_matrix_t transform;
};

} // namespace

// The two-level Embree scene of the ground instances, alive during one build.
struct instancer_imp_t::ground_t {
    // Instances are added first, then the scene is committed once, and rays follow after that;
    // on_update keeps this order.
    embree::scene_t scene;
    // Entry i completes hits on Embree instance i.
    std::vector<i_instance_t*> instances;
    // The union of the placed instances' boxes. drop() takes its starting height from it, so it
    // must cover whatever is in the scene.
    bounding_box_t box;
    // The build runs outside any render, so fill_hit gets a context of zero and null pointers.
    render_context_t context{0, nullptr, nullptr, nullptr, nullptr, nullptr};

    // The hit straight below (x, top of the ground box, z); false on a miss. The ray starts a little above
    // the box: a flat ground lies at the very top of its box, where a ray starting in its plane (t = 0)
    // may or may not meet it by rounding. Nothing lies in between, so the hit is the same.
    bool drop(float x, float z, surface_hit_t& hit)
    {
        // The margin grows with the ground's height and extent because float spacing does. A flat
        // ground at y = 0 gives 0.001; a box from y = 0 to 9 gives 1e-3 * (1 + 9 + 9) = 0.019
        // above the top.
        const float top = box.maximum.y + 1e-3f * (1.0f + std::fabs(box.maximum.y) + (box.maximum.y - box.minimum.y));
        const vector4_t origin{x, top, z, 0.0f};
        const vector4_t direction{0.0f, -1.0f, 0.0f, 0.0f};
        // a ray from beyond Embree's range (a ground without a placed instance, a copy placed at infinity
        // or very far) meets nothing: the adapter answers it as a miss
        const float o[3] = {origin.x, origin.y, origin.z};
        const float d[3] = {direction.x, direction.y, direction.z};
        const embree::query_hit_t found = scene.intersect(o, d, 0.0f, INFINITY);
        // The id indexes `instances` below, so an id outside the list is treated as a miss.
        if (!found.hit() || found.instance_id >= instances.size())
            return false;
        const ray_t ray = make_ray(origin, direction);
        // Clears the record before the ids, u, v and t are copied in, so that fill_hit starts from
        // known values in the remaining fields.
        reset_hit(hit);
        hit.instance_id = static_cast<std::int32_t>(found.instance_id);
        hit.primitive_id = static_cast<std::int32_t>(found.primitive_id);
        hit.u = found.u;
        hit.v = found.v;
        hit.t = found.t;
        // Embree reports ids, parameters and distance; the instance completes the record from
        // them. scatter then reads the position P and the normal Ng.
        instances[found.instance_id]->fill_hit(ray, hit, context);
        return true;
    }
};

const node_class_data_t& instancer_imp_t::class_data()
{
    // Built on the first call and shared by all instancers. The plug indices used here are the
    // ones on_plug_update switches on, so a new plug needs its constant, its declaration and, if
    // it carries a value, its case there.
    static const node_class_data_t data(node_class_description_t{
        api::clsids::Instancer,
        node_class_info(api::clsids::Instancer, {api::i_node1_t::iid, api::iids::i_instancer_t,
                                                 i_multi_surface_instance_t::iid, iface::i_serializable_t::iid}),
        "The instancer node takes a small group of input objects and distributes an arbitrary number of copies "
        "(instances) in the scene. Since the input geometry is reused, hundreds of thousands of instances can be "
        "generated with little memory overhead. Instancing can be used, for example, to create a forest from just "
        "a bunch of tree models. The objects are distributed on a 3d grid, in which the number of objects in each "
        "dimension is determined by the \"num instances\" parameter. It is possible to apply some randomness to "
        "the instance position, scale and rotation by using the *variance parameters. If the \"ground\" object is "
        "supplied, instances are positioned so that the bottom is touching the ground object. It can be used, for "
        "example, to make the trees in the forest stick to the landscape.",
        {"http://en.wikipedia.org/wiki/Geometry_instancing"},
        {
            plug_declaration_t{instances_plug, "instances", {iids::i_multi_surface_instance_t}, true, {},
                               plug_texts("Instances", "The input objects.")},
            plug_declaration_t{num_instances_plug, "num instances", {iids::i_int3_t}, false,
                               int3_t::default_source(default_num_instances), num_instances_texts()},
            plug_declaration_t{seed_plug, "seed", {iids::i_int_t}, false, int_t::default_source(default_seed),
                               plug_texts("Seed", "The random seed used for the distribution. Changing the seed "
                                                  "changes the distribution.")},
            float3_plug(translation_plug, "translation", default_translation, "Translation",
                        "Translation between each instance in the grid."),
            float3_plug(translation_variance_plug, "translation variance", zero3, "Translation Variance",
                        "Random translation applied to each instance position."),
            float3_plug(rotation_plug, "rotation", zero3, "Rotation", "Rotation between each instance in the grid."),
            float3_plug(rotation_variance_plug, "rotation variance", zero3, "Rotation Variance",
                        "Random rotation applied to each instance."),
            float_plug(uniform_scale_plug, "uniform scale", "Uniform Scale",
                       "Uniform scale between each instance in the grid."),
            float_plug(uniform_scale_variance_plug, "uniform scale variance", "Uniform Scale Variance",
                       "Random scale applied to each instance."),
            float3_plug(scale_plug, "scale", zero3, "Scale", "Scale between each instance in the grid."),
            float3_plug(scale_variance_plug, "scale variance", zero3, "Scale Variance",
                        "Random scale applied to each instance."),
            plug_declaration_t{ground_plug, "ground", {iids::i_multi_surface_instance_t}, true, {},
                               plug_texts("Ground", "Ground to make the instances stick to.")},
            plug_declaration_t{normal_align_plug, "normal align", {iids::i_bool_t}, false,
                               bool_t::default_source(default_normal_align),
                               plug_texts("Normal Align", "Align the instances to the ground's normal.")},
            plug_declaration_t{transform_plug, "transform", {iids::i_transform_t}, false, make_default_transform_node,
                               plug_texts("Transform", "Global transformation applied to all instances.")},
        }});
    return data;
}

const api::i_plug1_t::connections_t& instancer_imp_t::connections_of(std::int32_t index) const
{
    // A shared empty list lets the function return a reference even for an absent plug, so callers
    // can loop without a test.
    static const api::i_plug1_t::connections_t none;
    const auto found = plug_table().find(index);
    return found == plug_table().end() ? none : found->second->connections();
}

// Stores where each value comes from and computes nothing; scatter reads the values in the later
// build. A source that lacks the expected interface leaves a null pointer, which value_or turns
// into the default.
void instancer_imp_t::on_plug_update(const iface::iptr<api::i_plug1_t>& plug, api::i_node1_t::update_context_t)
{
    switch (plug->index()) {
    case num_instances_plug: num_instances_ = source_as<i_int3_t>(num_instances_plug); break;
    case seed_plug: seed_ = source_as<i_int_t>(seed_plug); break;
    case translation_plug: translation_ = source_as<i_float3_t>(translation_plug); break;
    case translation_variance_plug: translation_variance_ = source_as<i_float3_t>(translation_variance_plug); break;
    case rotation_plug: rotation_ = source_as<i_float3_t>(rotation_plug); break;
    case rotation_variance_plug: rotation_variance_ = source_as<i_float3_t>(rotation_variance_plug); break;
    case uniform_scale_plug: uniform_scale_ = source_as<i_float_t>(uniform_scale_plug); break;
    case uniform_scale_variance_plug:
        uniform_scale_variance_ = source_as<i_float_t>(uniform_scale_variance_plug);
        break;
    case scale_plug: scale_ = source_as<i_float3_t>(scale_plug); break;
    case scale_variance_plug: scale_variance_ = source_as<i_float3_t>(scale_variance_plug); break;
    case normal_align_plug: normal_align_ = source_as<i_bool_t>(normal_align_plug); break;
    // Unlike the value plugs, this one copies the matrices instead of keeping a pointer. The build
    // therefore uses the state as of this update, or the identity if no transform has been read
    // yet.
    case transform_plug:
        // a source that is not a transform keeps the last matrices
        if (const i_transform_t* transform = source_as<i_transform_t>(transform_plug))
            if (const transform_data_t* matrices = transform->matrices())
                transform_ = *matrices;
        break;
    default:
        // "instances" and "ground": the build reads their connections itself
        break;
    }
}

// Rebuilds in a fixed order: drop the old copies, assemble the ground, order the inputs, scatter,
// then publish. The two early states, no ground and no inputs, are handled separately: without a
// ground copies stay on the grid, without inputs the list stays empty.
void instancer_imp_t::on_update(api::i_node1_t::update_context_t)
{
    // the copies of the last build go first: they point into sources that may have changed since
    copies_.clear();
    // Goes after copies_, whose plain pointers refer to the objects that this list keeps alive.
    owned_copies_.clear();

    // Created when the first ground instance is listed, so a node without a ground sets up no
    // Embree scene.
    std::optional<ground_t> ground;
    std::size_t listed_grounds = 0;
    for (const auto& source : connections_of(ground_plug)) {
        const auto multi = iface::query<i_multi_surface_instance_t>(source);
        if (!multi)
            continue;
        for (i_surface_instance_t* instance : multi->surface_instances()) {
            // Counts null and unplaceable instances too. A ground that lists instances but places
            // none is still a ground: every drop misses and no copies are made, whereas a ground
            // that lists nothing lets the copies float on the grid.
            ++listed_grounds;
            if (!ground)
                ground.emplace();
            // an instance the Scene would not place (no box, no Embree scene, a matrix that is not finite)
            // cannot be met by a ray either
            if (!instance || !placeable(*instance))
                continue;
            float columns[4][4];
            to_columns(instance->transform(), columns);
            // A refused instance is skipped before the box and the list grow. The list position
            // has to match the Embree id, because drop() uses the id as its index.
            if (ground->scene.add_instance(instance->embree_scene(), columns) == embree::invalid_id)
                continue;
            ground->box.extend(instance->bounds());
            ground->instances.push_back(iface::query<i_instance_t>(instance).get());
        }
    }
    if (ground)
        ground->scene.commit();

    std::vector<i_multi_surface_instance_t*> inputs;
    for (const auto& source : connections_of(instances_plug))
        if (const auto multi = iface::query<i_multi_surface_instance_t>(source))
            inputs.push_back(multi.get());
    // The random choice in scatter picks an input by position, so the order decides which source
    // lands in which cell. The call comes before the emptiness test so that keys of disconnected
    // sources are dropped even when no input is left.
    inputs = in_stored_order_kept(inputs);
    if (inputs.empty())
        return;

    std::vector<iface::iptr<i_surface_instance_t>> copies;
    // The optional is dereferenced only if something was listed, which is exactly when it was
    // created.
    scatter(inputs, listed_grounds > 0 ? &*ground : nullptr, copies);
    copies_.reserve(copies.size());
    for (const auto& copy : copies)
        copies_.push_back(copy.get());
    // Moving the list leaves the copies themselves where they are, so the plain pointers just
    // gathered in copies_ stay valid.
    owned_copies_ = std::move(copies);
}

instancer_imp_t::~instancer_imp_t()
{
    // The observers capture `this`, and the sources can outlive this node; one left registered
    // would call into a destroyed object.
    for (const auto& [identity, kept] : kept_keys_)
        kept.node->remove_observer(kept.observer);
}

void instancer_imp_t::forget_key(const void* identity)
{
    const auto found = kept_keys_.find(identity);
    if (found == kept_keys_.end())
        return;
    // The observer is removed while the entry still holds its reference to the node; erasing the
    // entry gives that reference up.
    found->second.node->remove_observer(found->second.observer);
    kept_keys_.erase(found);
}

std::vector<i_multi_surface_instance_t*>
instancer_imp_t::in_stored_order_kept(const std::vector<i_multi_surface_instance_t*>& inputs)
{
    // Asking for i_unknown_t gives one pointer per object whichever interface it was reached
    // through, so the same source finds its key again in the next build. Entry i belongs to
    // inputs[i].
    std::vector<const void*> identities;
    identities.reserve(inputs.size());
    for (i_multi_surface_instance_t* input : inputs)
        identities.push_back(iface::query<iface::i_unknown_t>(input).get());
    // Collected first and forgotten afterwards, because forget_key erases from the map that this
    // loop is walking. This happens before the early return below, so a node reduced to one source
    // also lets old keys go.
    std::vector<const void*> gone;
    for (const auto& entry : kept_keys_)
        if (std::find(identities.begin(), identities.end(), entry.first) == identities.end())
            gone.push_back(entry.first);
    for (const void* identity : gone)
        forget_key(identity);
    // one source needs no order
    if (inputs.size() < 2)
        return inputs;

    // digests shared by the keys made in this build (sources often share their upstream)
    stored_content_digests_t digests;
    // Runs parallel to `inputs`: each pass of the loop adds exactly one key, on either path.
    std::vector<stored_order_key_t> keys;
    keys.reserve(inputs.size());
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const void* identity = identities[i];
        auto found = kept_keys_.find(identity);
        if (found == kept_keys_.end()) {
            const auto node = iface::query<api::i_node1_t>(inputs[i]);
            if (!node) {
                // nothing tells when such a source changes: its key is made every time
                ++keys_made_;
                keys.push_back(stored_order_key(inputs[i], digests));
                continue;
            }
            // Enters the map as not current, so the code below makes the key at once.
            found = kept_keys_.emplace(identity, kept_key_t{node, 0, false, {}}).first;
            // Captures the identity and looks the entry up when called, so a notification for a
            // forgotten source does nothing. It just marks the key stale; the costly remake waits
            // for the next build that needs it.
            found->second.observer = node->add_observer([this, identity] {
                const auto kept = kept_keys_.find(identity);
                if (kept != kept_keys_.end())
                    kept->second.current = false;
            });
        }
        kept_key_t& kept = found->second;
        // A source connected twice has its key made once: the second pass finds it current.
        if (!kept.current) {
            ++keys_made_;
            kept.key = stored_order_key(inputs[i], digests);
            // Set after the key is stored, so if making it throws, the entry stays stale and is
            // tried again in the next build.
            kept.current = true;
        }
        keys.push_back(kept.key);
    }
    return in_stored_order(inputs, keys);
}

// Expects at least one input, which on_update ensures. Copies are appended in cell order with z
// running fastest, and a limit ends the build with those made so far. The same seed, values and
// input order give the same random stream.
void instancer_imp_t::scatter(const std::vector<i_multi_surface_instance_t*>& inputs, ground_t* ground,
                              std::vector<iface::iptr<i_surface_instance_t>>& copies) const
{
    scatter_values_t v;
    v.n = value_or(num_instances_, default_num_instances);
    // Negative seeds are valid and wrap: -1 becomes 4294967295.
    v.seed = static_cast<std::uint32_t>(value_or(seed_, default_seed));
    v.translation = value_or(translation_, default_translation);
    v.translation_variance = value_or(translation_variance_, zero3);
    // The plugs hold degrees, while axis_rotation and theta work in radians; the variance is
    // converted the same way.
    v.rotation = value_or(rotation_, zero3) * radians_per_degree;
    v.rotation_variance = value_or(rotation_variance_, zero3) * radians_per_degree;
    v.uniform_scale = value_or(uniform_scale_, default_uniform_scale);
    v.uniform_scale_variance = value_or(uniform_scale_variance_, default_uniform_scale);
    v.scale = value_or(scale_, zero3);
    v.scale_variance = value_or(scale_variance_, zero3);
    v.normal_align = value_or(normal_align_, default_normal_align);
    v.transform = transform_.matrix;

    // centres the grid on the origin
    const auto less_one = [](std::int32_t count) { return static_cast<float>(std::int64_t{count} - 1); };
    // Half the grid's extent, negated. With the defaults, 2 x 1 x 2 cells one unit apart, it is
    // (-0.5, 0, -0.5), so the cells along x stand at -0.5 and 0.5. The count is widened to 64 bits
    // before 1 is taken off, so even the smallest count cannot overflow.
    const vector4_t offset = (v.translation * -0.5f) * xyz(less_one(v.n.x), less_one(v.n.y), less_one(v.n.z));
    const vector4_t one = xyz(1.0f, 1.0f, 1.0f);

    // The stream of the whole build: one integer draw per cell when there are several inputs, then ten
    // reals per surface instance of the chosen input, whether or not its copy is made.
    boost::random::mt19937 generator(v.seed);
    // Both ends are included, hence size - 1; with an empty list that would wrap around to a huge
    // range.
    boost::random::uniform_int_distribution<std::uint32_t> choose(0, static_cast<std::uint32_t>(inputs.size() - 1));
    // Centred on zero and one unit wide, so a variance is the full width of the spread: 2 moves a
    // value by -1 up to just under 1.
    boost::random::uniform_real_distribution<double> jitter(-0.5, 0.5);
    const auto draw = [&] { return static_cast<float>(jitter(generator)); };
    const auto draw3 = [&] {
        // Separate declarators are evaluated from left to right. Written as three arguments of
        // xyz(), the draws could happen in any order and the scatter would depend on the compiler.
        const float a = draw(), b = draw(), c = draw();
        return xyz(a, b, c);
    };

    // Two counters, because either can run away alone: a huge grid over sources without instances
    // makes no placements, and a single cell can hold a source with very many.
    std::size_t cells = 0, placements = 0;
    for (std::int32_t x = 0; x < v.n.x; ++x)
        for (std::int32_t y = 0; y < v.n.y; ++y)
            for (std::int32_t z = 0; z < v.n.z; ++z) {
                // Tested before counting, so a limit of 4 visits exactly four cells.
                if (cells == copy_limit_)
                    return;
                ++cells;
                const vector4_t g = xyz(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
                // With one input the range is 0 to 0, and the distribution returns 0 without
                // taking a number from the generator.
                const std::uint32_t chosen = choose(generator);
                for (i_surface_instance_t* e : inputs[chosen]->surface_instances()) {
                    if (placements == copy_limit_)
                        return;
                    // Null entries and misses on the ground count as well, so the limit bounds the
                    // work done, not just the copies made.
                    ++placements;
                    // The order of these draws, 3 + 1 + 3 + 3, is part of the result: swapping,
                    // adding or dropping one changes every scatter for a given seed.
                    const vector4_t position_jitter = draw3();
                    const float uniform_jitter = draw();
                    const vector4_t scale_jitter = draw3();
                    const vector4_t angle_jitter = draw3();
                    // Tested after the draws, so a null entry uses up its ten numbers and leaves
                    // the placements after it unchanged.
                    if (!e)
                        continue;

                    // The products go axis by axis: cell (1, 0, 0) with the default translation
                    // lands at (1, 0, 0) + (-0.5, 0, -0.5) = (0.5, 0, -0.5).
                    vector4_t P = g * v.translation + offset;
                    P = P + position_jitter * v.translation_variance;
                    // Starts from 1 and adds to it, so all-zero scale plugs keep the source's
                    // size. The step is multiplied by the cell index on each axis: 0.5 in cell (2,
                    // 0, 1) gives (2, 1, 1.5).
                    vector4_t s = g * v.uniform_scale + one;
                    // One number for all three axes keeps this jitter uniform; the scale variance
                    // below has one per axis.
                    s = s + one * (uniform_jitter * v.uniform_scale_variance);
                    s = s + g * v.scale;
                    s = s + scale_jitter * v.scale_variance;
                    // The angles grow with the cell index as well: the x index turns about x, y
                    // about y and z about z.
                    const vector4_t theta = g * v.rotation + angle_jitter * v.rotation_variance;

                    // Rx Ry Rz diag(s) X: the part of the matrix that the ground does not change
                    const affine_matrix_t placed = multiply(
                        axis_rotation(xyz(1, 0, 0), theta.x),
                        multiply(axis_rotation(xyz(0, 1, 0), theta.y),
                                 multiply(axis_rotation(xyz(0, 0, 1), theta.z),
                                          multiply(diagonal_matrix(s), e->transform()))));
                    // The factor on the right acts first: the source's own transform, scale and
                    // rotations, then the move to the cell, then the global transform.
                    affine_matrix_t W = multiply(v.transform, multiply(translation_matrix(P), placed));

                    if (ground) {
                        surface_hit_t hit;
                        // Uses the x and z of the full matrix, so the global transform and the
                        // source's own offset count in where the ray falls. A miss skips the copy,
                        // but its draws are already spent.
                        if (!ground->drop(W.origin.x, W.origin.z, hit))
                            continue;
                        // Replaces the whole height, including the grid step, the centring and the
                        // jitter along y; x and z keep theirs.
                        P.y = hit.P.y;
                        affine_matrix_t A = identity_affine_matrix;
                        if (v.normal_align) {
                            // The cross product gives the axis that turns y towards the normal,
                            // and its length is the sine of the angle. For Ng = (0.6, 0.8, 0) it
                            // is (0, 0, -0.6): axis (0, 0, -1), angle asin(0.6), about 36.9
                            // degrees. A normal parallel to y has length 0 and no axis, so A stays
                            // the identity.
                            const vector4_t c = cross(xyz(0, 1, 0), hit.Ng);
                            const float l = std::sqrt(length_squared3(c));
                            // rounding can leave |c| a little above 1, where the arc sine has no value
                            if (l != 0.0f && std::isfinite(l))
                                A = axis_rotation(c * (1.0f / l), std::asin(std::min(l, 1.0f)));
                        }
                        // Built anew because both P and A may have changed. A stands between the
                        // move and `placed`, so the copy tilts about its point on the ground
                        // instead of about the world's origin.
                        W = multiply(v.transform, multiply(translation_matrix(P), multiply(A, placed)));
                    }

                    // Declared inside the loop, so each placement starts with an empty pointer,
                    // which create() fills through slot().
                    iface::iptr<i_surface_instance_t> copy;
                    // a source that is no surface instance of this core gives no copy
                    if (instancer_instance_t::create(nullptr, e, W, i_surface_instance_t::iid, copy.slot()))
                        copies.push_back(std::move(copy));
                }
            }
}

QUORVEL_NODE_CLASS(node_class_of<instancer_t>());

} // namespace quorvel
