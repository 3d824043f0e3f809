// The merge of a host scene, its walk of the scene tree and its camera poses.
#include "app/integration/scene_sync.h"

#include <algorithm>
#include <cmath>

#include "app/GraphEditor/events.h"
#include "app/GraphEditor/queries.h"
#include "app/commands/connections.h"
#include "app/commands/quorvel_node.h"
#include "app/commands/removal_helpers.h"
#include "app/commands/view_helpers.h"
#include "app/integration/host_materials.h"
#include "core/api/ids.h"
#include "core/api/mesh.h"
#include "core/api/values.h"
#include "integration/scene_classes.h"

namespace dorevezuvi {

namespace api = quorvel::api;
using namespace QuorvelIntegration;
using iface::iptr;
using iface::query;
using point_ptr = iptr<GraphEditor::i_connection_point_t>;

namespace {

// Row-major product with `a` on the left: element (r, c) is row r of `a` times column c of `b`.
// add_group passes the parent first, so a point meets the child's matrix before the parent's.
matrix_t multiply(const matrix_t& a, const matrix_t& b)
{
    matrix_t product{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += a[4 * r + k] * b[4 * k + c];
            product[4 * r + c] = sum;
        }
    return product;
}

// A vector of zero length comes back as zero instead of being divided by its length, so an empty
// camera axis turns into a zero axis and not into NaN.
float3 normalize(const float3& v)
{
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    return length == 0.0f ? float3{0, 0, 0} : float3{v[0] / length, v[1] / length, v[2] / length};
}

// The inverse transpose of the upper-left 3 x 3: its cofactors over its determinant.
std::array<float, 9> normal_matrix(const matrix_t& m)
{
    const float a = m[0], b = m[1], c = m[2], d = m[4], e = m[5], f = m[6], g = m[8], h = m[9], i = m[10];
    // The cofactors stay in their own places, untransposed, which makes the quotient the inverse
    // transpose and not the inverse. A scale of (2, 1, 1) has 1, 2, 2 on the diagonal and a
    // determinant of 2, which gives 0.5, 1, 1.
    const std::array<float, 9> cofactors = {e * i - f * h, f * g - d * i, d * h - e * g,  //
                                            c * h - b * i, a * i - c * g, b * g - a * h,  //
                                            b * f - c * e, c * d - a * f, a * e - b * d};
    const float determinant = a * cofactors[0] + b * cofactors[1] + c * cofactors[2];
    std::array<float, 9> result;
    for (int k = 0; k < 9; ++k)
        result[k] = cofactors[k] / determinant;
    return result;
}

// An empty pointer stands for a node without outputs; sync_scene tests for it before it looks for
// the mesh's edges.
point_ptr first_output(const iptr<GraphEditor::i_node_t>& node)
{
    const auto& outputs = node->bottom_connection_points();
    return outputs.empty() ? point_ptr() : outputs.begin()->second;
}

// The input points of `node` that stand for a core plug named "material", in key order.
std::vector<std::pair<std::int32_t, point_ptr>> material_points(const iptr<GraphEditor::i_node_t>& node)
{
    // The result holds its own pointers, so sync_scene can cut and make edges while it goes
    // through it.
    std::vector<std::pair<std::int32_t, point_ptr>> found;
    for (const auto& [key, point] : node->top_connection_points()) {
        auto plug_point = query<i_quorvel_plug_connection_point_t>(point);
        auto plug = plug_point ? plug_point->plug() : nullptr;
        if (plug && plug->name() == "material")
            found.emplace_back(key, point);
    }
    return found;
}

// The result can be null, and a caller has to test it: the `set` lambda in sync_scene leaves such
// a plug alone.
template <class Value>
iptr<Value> value_node(const iptr<GraphEditor::i_node_t>& node, const std::string& plug)
{
    return query<Value>(get_connected_node_as(query<iface::i_unknown_t>(node), plug, Value::iid));
}

// Searches the second index, the one by number. Null means that no material has the number k, as
// for a plug past the numbered ones.
iptr<i_material_t> material_numbered(const material_numbers_t& numbers, std::int32_t k)
{
    const auto& by_number = numbers.get<1>();
    auto found = by_number.find(k);
    return found == by_number.end() ? nullptr : found->material;
}

} // namespace

// The columns of the upper 3 x 3 are the camera's axes, and the fourth row holds the eye along
// those axes with its sign turned, so the eye is -(t0 a + t1 b + t2 c). With unit axes and t = (0,
// 0, -5) the eye is (0, 0, 5) and the target (0, 0, 4).
camera_pose_t camera_pose(const matrix_t& m)
{
    const float3 a{m[0], m[4], m[8]}, b{m[1], m[5], m[9]}, c{m[2], m[6], m[10]};
    const float3 t{m[12], m[13], m[14]};
    camera_pose_t pose;
    for (int i = 0; i < 3; ++i)
        pose.eye[i] = -t[0] * a[i] - t[1] * b[i] - t[2] * c[i];
    // Normalised so that a scale in the matrix does not change the distance of the target, which
    // lies one unit from the eye against the third axis.
    const float3 up_axis = normalize(b), backward = normalize(c);
    for (int i = 0; i < 3; ++i)
        pose.target[i] = pose.eye[i] - backward[i];
    // The world's up serves unless the camera's own up axis is almost horizontal, as when it looks
    // straight down. There (0, 1, 0) would run along the view direction and could not fix the
    // camera's roll.
    pose.up = std::fabs(up_axis[1]) < 0.01f ? up_axis : float3{0, 1, 0};
    return pose;
}

// One surface instance fed by the host mesh, and the sources that fed its material plugs, by host material.
struct scene_sync_t::instance_record_t {
    iptr<GraphEditor::i_node_t> node;
    // Keyed by the material's content and not by its plug number, so a source is found again when
    // the host sends the material as a new object under another number.
    std::map<iptr<i_material_t>, point_ptr, host_object_order> sources;
};

// The limit itself still passes: with max_visits at 1000 the 1001st visit throws. A shared group
// counts again each time it is reached.
void scene_sync_t::check_visit()
{
    if (++visits_ > limits.max_visits)
        throw invalid_host_scene("the scene names more than " + std::to_string(limits.max_visits) +
                                 " groups and instances");
}

// Walks depth first, handing the world matrix down and filling the mesh buffers through
// add_instance. It relies on walk_path_ and visits_ having been reset, as sync_scene does before
// the walk.
void scene_sync_t::add_group(const iptr<i_group_t>& group, const matrix_t& parent, host_camera_map_t& cameras)
{
    check_visit();
    const void* identity = iface::identity(group).get();
    // Only the ancestors are compared, so a group that two siblings share passes, while one that
    // lies beneath itself is caught before the recursion runs on without end.
    if (std::find(walk_path_.begin(), walk_path_.end(), identity) != walk_path_.end())
        throw invalid_host_scene("a group of the scene contains itself");
    walk_path_.push_back(identity);
    const auto transform = query<i_matrix_transform_t>(group);
    // A group that has no transform hands its parent's matrix on unchanged.
    const matrix_t world = transform ? multiply(parent, transform->matrix()) : parent;
    // A child that is neither instance, group nor camera is passed over.
    for (const auto& child : group->children()) {
        if (auto instance = query<i_instance_t>(child))
            add_instance(instance, world);
        else if (auto inner = query<i_group_t>(child))
            add_group(inner, world, cameras);
        else if (auto camera = query<i_camera_t>(child))
            cameras.emplace(camera, world);
    }
    // Reached on a normal return only. After a throw the path keeps its entries until sync_scene
    // clears it for the next walk.
    walk_path_.pop_back();
}

// Numbers the materials, checks the mesh and then appends it. Positions, normals and texture
// coordinates all grow by the same n, so one index addresses all three buffers.
void scene_sync_t::add_instance(const iptr<i_instance_t>& instance, const matrix_t& w)
{
    check_visit();
    // numbers run 0, 1, 2, ... in the order materials are first met
    const auto& materials = instance->materials();
    std::vector<std::uint32_t> local;
    local.reserve(materials.size());
    for (const auto& material : materials) {
        // The lookup goes by content, so an equal material on another instance shares the number
        // and with it the face group.
        auto found = material_numbers_.find(material);
        if (found == material_numbers_.end()) {
            // Tested only for a material that is new, so known ones still pass when the table is
            // full.
            if (material_numbers_.size() >= limits.max_face_groups)
                throw invalid_host_scene("the scene has more than " + std::to_string(limits.max_face_groups) +
                                         " materials");
            found = material_numbers_.insert({material, std::int32_t(material_numbers_.size())}).first;
        }
        local.push_back(std::uint32_t(found->number));
    }

    // The materials are numbered before this point, so those of an instance without a triangle
    // mesh still count as face groups.
    const auto mesh = query<i_triangle_mesh_t>(instance->geometry());
    if (!mesh)
        return;
    const auto& positions = mesh->positions();
    const auto& normals = mesh->normals();
    const auto& uvs = mesh->uvs();
    const auto& indices = mesh->indices();
    const auto& material_indices = query<i_geometry_t>(mesh)->material_indices();
    const std::size_t n = positions.size(), triangles = indices.size() / 3;
    // Checked before anything is appended, so that every buffer stays within what it was given.
    if (indices.size() % 3 != 0)
        throw invalid_host_scene("a mesh has " + std::to_string(indices.size()) + " indices, not three per triangle");
    if ((!normals.empty() && normals.size() != n) || (!uvs.empty() && uvs.size() != n))
        throw invalid_host_scene("a mesh's normals or texture coordinates are not one per position");
    if (material_indices.size() != triangles)
        throw invalid_host_scene("a mesh has " + std::to_string(material_indices.size()) + " material indices for " +
                                 std::to_string(triangles) + " triangles");
    // Where this mesh's vertices start in the shared buffers. With a base of 3, the mesh's own
    // indices 0, 1, 2 are stored as 3, 4, 5.
    const std::size_t base = mesh_positions.size();
    if (base + n > limits.max_vertices || mesh_indices.size() / 3 + triangles > limits.max_triangles)
        throw invalid_host_scene("the scene's meshes together pass the mesh's size limits");
    for (std::uint32_t i : indices)
        if (i >= n)
            throw invalid_host_scene("a mesh index " + std::to_string(i) + " lies past its " + std::to_string(n) +
                                     " positions");
    // These values pick entries of `local` further down, so they have to be in range before that
    // loop runs.
    for (std::uint32_t v : material_indices)
        if (v >= local.size())
            throw invalid_host_scene("a material index " + std::to_string(v) + " lies past the instance's " +
                                     std::to_string(local.size()) + " materials");

    for (std::uint32_t i : indices)
        mesh_indices.push_back(std::uint32_t(base) + i);
    // Turns the instance's own material index into the scene-wide number: with `local` holding {2,
    // 0}, index 0 is stored as face group 2.
    for (std::uint32_t v : material_indices)
        mesh_face_groups.push_back(local[v]);
    mesh_positions.resize(base + n);
    float3* out = mesh_positions.data() + base;
    for (std::size_t k = 0; k < n; ++k) {
        const float3& p = positions[k];
        // Points are column vectors here: the translation sits in w[3], w[7] and w[11], and the
        // last row is not used.
        out[k] = {w[0] * p[0] + w[1] * p[1] + w[2] * p[2] + w[3], w[4] * p[0] + w[5] * p[1] + w[6] * p[2] + w[7],
                  w[8] * p[0] + w[9] * p[1] + w[10] * p[2] + w[11]};
        // Finite input can still overflow in the product, so the placed point is tested and not
        // its parts. A throw here leaves the scratch buffers half filled, which does no harm, as
        // sync_scene clears them before it walks again.
        if (!std::isfinite(out[k][0]) || !std::isfinite(out[k][1]) || !std::isfinite(out[k][2]))
            throw invalid_host_scene("a placed position is no finite number");
    }
    mesh_normals.resize(base + n);
    float3* normals_out = mesh_normals.data() + base;
    if (normals.empty()) {
        // No normal is made up: a fixed one would lie in the plane of every wall, whose shading would then
        // change at the eye's height. A zero normal tells the core to shade each triangle by its own.
        std::fill(normals_out, normals_out + n, float3{0, 0, 0});
    } else {
        // The inverse transpose keeps normals perpendicular to their surface under an uneven
        // scale. The lengths are left as they come out: a scale of 2 along x turns (1, 0, 0) into
        // (0.5, 0, 0).
        const auto r = normal_matrix(w);
        for (std::size_t k = 0; k < n; ++k) {
            const float3& v = normals[k];
            normals_out[k] = {r[0] * v[0] + r[1] * v[1] + r[2] * v[2], r[3] * v[0] + r[4] * v[1] + r[5] * v[2],
                              r[6] * v[0] + r[7] * v[1] + r[8] * v[2]};
        }
    }
    if (uvs.empty())
        mesh_uvs.resize(base + n, float2{0, 0});
    else
        mesh_uvs.insert(mesh_uvs.end(), uvs.begin(), uvs.end());
}

iptr<GraphEditor::i_node_t> scene_sync_t::make_material_nodes(const iptr<GraphEditor::i_graph_t>& graph,
                                                              const iptr<i_material_t>& material,
                                                              const GraphEditor::vector2f& position)
{
    // The qualified name is needed: the bare one would find this member again and not the free
    // function.
    return dorevezuvi::make_material_nodes(manager, graph, material, position);
}

// The order of the steps matters. The material edges are noted before the mesh's edges are cut,
// and the new data is set before the mesh is connected again, because the instances fit their
// material plugs to the mesh they take.
void scene_sync_t::sync_scene(const iptr<i_model_object_t>& scene)
{
    if (!host_mesh_node_)
        throw std::runtime_error("a scene arrived before the host project");
    // 1, 4, 5: the walk fills the buffers and numbers the materials anew before anything in the project
    // changes, so a scene that is refused leaves the project and the old numbering as they were.
    mesh_positions.clear();
    mesh_normals.clear();
    mesh_uvs.clear();
    mesh_indices.clear();
    mesh_face_groups.clear();
    material_numbers_t previous;
    // The old numbering has two uses: it is put back if the walk throws, and step 2 reads from it
    // which material each existing plug stood for.
    previous.swap(material_numbers_);
    host_camera_map_t cameras;
    walk_path_.clear();
    visits_ = 0;
    try {
        // A scene that is no group is not walked; the buffers stay empty and the mesh is emptied.
        if (auto root = query<i_group_t>(scene))
            add_group(root, identity_matrix, cameras);
    } catch (...) {
        material_numbers_.swap(previous);
        throw;
    }

    // 2: remember and remove the instances' material connections
    std::vector<instance_record_t> records;
    auto mesh_core = query<api::i_node1_t>(host_mesh_node_);
    if (!mesh_core)
        throw std::runtime_error("the host mesh node is no core node");
    // The loop cuts connections, so it runs over a copy and not over the node's own list.
    const std::vector<api::i_plug1_t*> dependents(mesh_core->dependents().begin(), mesh_core->dependents().end());
    for (api::i_plug1_t* plug : dependents) {
        auto owner = query<GraphEditor::i_node_t>(plug->owner());
        // Several plugs of one node may depend on the mesh; the node is recorded once.
        if (!owner || std::any_of(records.begin(), records.end(), [&](const auto& r) { return r.node == owner; }))
            continue;
        instance_record_t record{owner, {}};
        // The material plugs are taken to follow one another from index k0, so a point's key less
        // k0 is the face group's number. With k0 = 5, key 7 stands for number 2.
        const std::int32_t k0 = find_plug_index(owner, "material");
        if (k0 != -1)
            for (const auto& [key, point] : material_points(owner)) {
                if (point->outer_edges().empty())
                    continue;
                // A copy of the pointer, so that the edge outlives its removal from the point's
                // list.
                const auto edge = *point->outer_edges().begin();
                // An edge whose plug has no number in the old table is not remembered, yet it is
                // cut like the others.
                if (auto material = material_numbered(previous, key - k0))
                    record.sources.emplace(material, edge->from_point());
                disconnect_points(nullptr, edge->from_point(), edge->to_point());
            }
        // Recorded even without material plugs: a node may have none until the mesh brings its
        // first face groups, and step 8 then has to feed them.
        records.push_back(std::move(record));
    }

    // 3: remember and remove the mesh's output connections
    const point_ptr mesh_output = first_output(host_mesh_node_);
    std::vector<point_ptr> targets;
    if (mesh_output) {
        const std::vector<iptr<GraphEditor::i_edge_t>> edges(mesh_output->outer_edges().begin(),
                                                            mesh_output->outer_edges().end());
        for (const auto& edge : edges) {
            targets.push_back(edge->to_point());
            disconnect_points(nullptr, edge->from_point(), edge->to_point());
        }
    }

    // 6: the geometry to the core, an empty buffer as no array
    auto mesh = query<api::i_triangle_mesh_t>(host_mesh_node_);
    if (!mesh)
        throw std::runtime_error("the host mesh node is no triangle mesh");
    // A cleared vector keeps its memory and may still return a non-null data(), so emptiness is
    // asked for directly.
    auto data_or_null = [](const auto& buffer) { return buffer.empty() ? nullptr : buffer.data(); };
    // The numbers after the pointers are strides in bytes: three floats, three floats, two floats,
    // three indices and one face group. The group count comes from the material table, so it can
    // be above zero with no triangles.
    mesh->set_mesh_data(mesh_positions.size(), data_or_null(mesh_positions), 12, data_or_null(mesh_normals), 12,
                        data_or_null(mesh_uvs), 8, mesh_indices.size() / 3, data_or_null(mesh_indices), 12,
                        std::int32_t(material_numbers_.size()), data_or_null(mesh_face_groups), 4);
    mesh_core->update(nullptr, false);

    // 7: the instances take the mesh again and fit their material plugs to the face groups
    for (const auto& target : targets)
        connect_points(nullptr, mesh_output, target);

    // 8: each material plug is fed again by its host material's network, or by a new one
    const auto mesh_graph = GraphEditor::owner_graph_of(host_mesh_node_);
    const GraphEditor::vector2f mesh_position = GraphEditor::shape_position(GraphEditor::to_item(host_mesh_node_));
    for (const auto& record : records) {
        if (find_plug_index(record.node, "material") == -1)
            continue;
        // Looked up anew, since the plugs may have changed when the mesh was connected again.
        const std::int32_t k0 = find_plug_index(record.node, "material");
        for (const auto& [key, point] : material_points(record.node)) {
            const std::int32_t k = key - k0;
            const auto material = material_numbered(material_numbers_, k);
            // A plug without a numbered material is left unconnected.
            if (!material)
                continue;
            // Sources belong to one record, so a second instance that meets a material for the
            // first time asks for a network of its own.
            auto known = record.sources.find(material);
            if (known != record.sources.end()) {
                connect_points(nullptr, known->second, point);
                continue;
            }
            // Steps 4 to the right per number and alternates between two rows: number 0 lands at
            // (+0, +3), 1 at (+4, +6) and 2 at (+8, +3) from the mesh.
            const GraphEditor::vector2f at{{mesh_position[0] + 4.0f * float(k),
                                            mesh_position[1] + 3.0f * float(k % 2 + 1)}};
            auto network = make_material_nodes(mesh_graph, material, at);
            connect_points(nullptr, first_output(network), point);
        }
    }

    // 9: the renderer that takes the active camera
    iptr<GraphEditor::i_node_t> target;
    // This has to run before step 10: the renderer may hang on the node of a camera that is about
    // to leave, and would not be found through it afterwards.
    for (const auto& entry : camera_nodes_)
        if ((target = find_referencing_renderer(query<iface::i_unknown_t>(entry.second))))
            break;
    if (!target) {
        const auto renderers = manager.renderer_nodes();
        if (!renderers.empty()) {
            // Only the first renderer is considered, and only if it lies in the topmost graph and
            // has no camera yet, so a camera chosen in the project is not replaced.
            const auto& first = renderers.front();
            const auto owner = GraphEditor::owner_of(first);
            if (owner && !owner->owner() && !get_camera_node(first))
                target = first;
        }
    }

    // 10: cameras the host no longer has leave the graph
    for (auto entry = camera_nodes_.begin(); entry != camera_nodes_.end();) {
        // Cameras are matched by content, so one sent again as a new object keeps its node.
        if (cameras.count(entry->first)) {
            ++entry;
            continue;
        }
        remove_node_from_graph(&manager, entry->second);
        entry = camera_nodes_.erase(entry);
    }

    // 11: every camera met gets its node, its pose and its lens
    float y = float(camera_nodes_.size() + 1) * 3.0f;
    for (const auto& [camera, world] : cameras) {
        iptr<GraphEditor::i_node_t> node;
        // A known camera keeps its node with its name and place; only the pose and lens values
        // below are written again.
        if (auto known = camera_nodes_.find(camera); known != camera_nodes_.end()) {
            node = known->second;
        } else if (query<i_pinhole_camera_t>(camera) || query<i_orthographic_camera_t>(camera)) {
            // Both kinds become the same kind of node. A camera of another kind that has no node
            // yet is skipped and takes up no height.
            node = make_graph_node(query<iface::i_unknown_t>(manager.root_graph()), manager.object_factory(),
                                   api::clsids::PinholeCamera, camera->name(), GraphEditor::vector2f{{-12.0f, y}});
            attach_node_to_graph(node);
            camera_nodes_.emplace(camera, node);
        } else {
            continue;
        }
        iptr<api::i_float3_t> eye, look, up;
        if (get_camera_lookat(query<iface::i_unknown_t>(node), eye, look, up)) {
            const camera_pose_t pose = camera_pose(world);
            eye->set_value(sml::float3{pose.eye[0], pose.eye[1], pose.eye[2]});
            look->set_value(sml::float3{pose.target[0], pose.target[1], pose.target[2]});
            up->set_value(sml::float3{pose.up[0], pose.up[1], pose.up[2]});
        }
        auto set = [&node](const char* plug, float value) {
            if (auto float_node = value_node<api::i_float_t>(node, plug))
                float_node->set_value(value);
        };
        // An orthographic camera has no field of view to copy, so a fixed 30 is set and its other
        // lens values are left alone.
        if (auto pinhole = query<i_pinhole_camera_t>(camera)) {
            set("fov", pinhole->fov());
            set("lens_radius", pinhole->lens_radius());
            set("focal_distance", pinhole->focal_distance());
        } else {
            set("fov", 30.0f);
        }
        if (target) {
            std::array<std::int32_t, 2> resolution{0, 0};
            float aspect = 1.0f;
            get_render_resolution(query<iface::i_unknown_t>(target), resolution, aspect);
            // A height of zero sets no ratio, which avoids the division; 1024 by 512 gives 2.
            if (resolution[1] > 0)
                set("aspect_ratio", float(resolution[0]) / float(resolution[1]));
        }
        y += 3.0f;
    }

    // 12: the active camera on the target renderer
    auto scene_root = query<i_scene_t>(scene);
    if (target && scene_root && scene_root->camera()) {
        auto active = camera_nodes_.find(scene_root->camera());
        // The active camera may have no node, if the walk did not meet it or its kind is not
        // supported. The renderer then keeps the camera it has.
        if (active != camera_nodes_.end()) {
            const auto camera_point = find_plug_by_name(target, "camera");
            disconnect_point_edges(&manager, camera_point);
            connect_points(nullptr, first_output(active->second), camera_point);
        }
    }

    // 13
    GraphEditor::post_event<GraphEditor::refresh_event_t>(manager.event_handler());
}

// One protected node among the items refuses the whole selection. Before set_host_objects has
// given a mesh node, that part of the test is skipped.
bool scene_sync_t::can_delete(const GraphEditor::item_set& items) const
{
    if (host_mesh_node_ && selection_holds_host_node(GraphEditor::to_item(host_mesh_node_), items))
        return false;
    for (const auto& entry : camera_nodes_)
        if (entry.second && selection_holds_host_node(GraphEditor::to_item(entry.second), items))
            return false;
    return true;
}

// Replaces the whole remembered state. The numbers have to match the order of the instances'
// present material plugs, because the next sync_scene reads those plugs through them.
void scene_sync_t::set_host_objects(const iptr<GraphEditor::i_node_t>& mesh_node, const material_number_map_t& materials,
                                    const camera_node_map_t& cameras)
{
    host_mesh_node_ = mesh_node;
    material_numbers_.clear();
    for (const auto& [material, number] : materials)
        material_numbers_.insert({material, number}); // a material or number already present keeps its entry
    camera_nodes_ = cameras;
}

// Builds a separate map, so a later merge that renumbers the materials leaves a map already handed
// out as it was.
material_number_map_t scene_sync_t::material_number_map() const
{
    material_number_map_t map;
    for (const auto& entry : material_numbers_)
        map.emplace(entry.material, entry.number);
    return map;
}

} // namespace dorevezuvi
