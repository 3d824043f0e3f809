// The Modo host adapter: name, version, the side-car data file, the mesh cache, and the export frame with
// the cameras.
#include "modo_host.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <system_error>

#include "scene_saver.h"

namespace QuorvelModo {

using namespace QuorvelIntegration;
using iface::iptr;
using iface::query;

namespace {

// Builds an exported scene from the host's current one and keeps the plugin's data in a file
// beside the scene file. An export lends the mesh cache to the scene saver, which walks the scene
// first; a second walk then adds the cameras to the same root group. The cache survives between
// exports at the same time value and is cut down when an item is reported as changed. The side-car
// functions work on plain paths, and the adapter works out the path anew on each call from the
// scene that is current then.
constexpr double degrees_per_radian = 57.29577951308232;
// A field of view at or beyond 180 degrees is no perspective; a lens of zero focal length gets this.
constexpr float widest_fov = 179.0f;
// A side-car file holds one blob for the link, which carries less than 2^31 bytes.
constexpr std::uint64_t largest_blob = (std::uint64_t(1) << 31) + 16;

// What a reader receives when there is no usable blob: 16 zero bytes, not an empty vector.
std::vector<unsigned char> empty_header() { return std::vector<unsigned char>(16, 0); }

} // namespace

ILxScene* current_scene()
{
    auto* selection = lx::Service<ILxSelectionService>(LXu_SELECTIONSERVICE);
    if (!selection)
        return nullptr;
    CLxUser_Scene scene(selection->Recent(selection->LookupType(LXsSELTYP_SCENE)));
    return scene.get();
}

// An empty name stays empty, which the read, write and remove functions take as "no file".
std::string side_car_name(const std::string& scene_file)
{
    return scene_file.empty() ? std::string() : scene_file + ".qvd";
}

// Writes a temporary file beside the target and renames it over the target, so a failure on the
// way leaves an earlier side-car as it was. The layout is an 8-byte length, then the data.
bool write_side_car(const std::string& path, const std::vector<unsigned char>& data)
{
    if (path.empty())
        return false;
    std::random_device random;
    // The process id and a random number keep two writers of one path from sharing a temporary
    // file. Staying in the same folder keeps the rename within one file system.
    const std::string temporary = path + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(random());
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        unsigned char length[8];
        const std::uint64_t size = data.size();
        // Lowest byte first, whatever the machine's own order: a size of 258 is stored as 02 01 00
        // 00 00 00 00 00.
        for (int i = 0; i < 8; ++i)
            length[i] = static_cast<unsigned char>(size >> (8 * i));
        out.write(reinterpret_cast<const char*>(length), 8);
        out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
        // A failure to flush the last bytes shows only when the file is closed.
        out.close();
        if (!out) {
            std::remove(temporary.c_str());
            return false;
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    if (error) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

// With no path or a file that cannot be opened, `data` keeps its old content. A malformed file
// puts the empty header there; both cases answer false.
bool read_side_car(const std::string& path, std::vector<unsigned char>& data)
{
    if (path.empty())
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    in.seekg(0, std::ios::end);
    const std::streamoff file_size = in.tellg();
    in.seekg(0, std::ios::beg);
    unsigned char length_bytes[8];
    if (file_size < 8 || !in.read(reinterpret_cast<char*>(length_bytes), 8)) {
        data = empty_header();
        return false;
    }
    std::uint64_t length = 0;
    for (int i = 0; i < 8; ++i)
        length |= std::uint64_t(length_bytes[i]) << (8 * i);
    // The stated length is checked before anything is allocated for it. Eight is taken from the
    // file size, already known to be at least 8, rather than added to the length, which could
    // wrap. Bytes beyond the stated length are tolerated.
    if (length > std::uint64_t(file_size - 8) || length >= largest_blob) {
        data = empty_header();
        return false;
    }
    // A stored length of zero is a valid file, so the answer is true although the caller gets 16
    // zero bytes.
    if (length == 0) {
        data = empty_header();
        return true;
    }
    std::vector<unsigned char> read(static_cast<std::size_t>(length));
    if (!in.read(reinterpret_cast<char*>(read.data()), std::streamsize(length))) {
        data = empty_header();
        return false;
    }
    data.swap(read);
    return true;
}

// Answers the identity when the item is null, has no locator interface or cannot give its
// transform.
matrix_t item_world_matrix(ILxChannelRead* channels, ILxItem* item)
{
    matrix_t out = identity_matrix;
    void* locator = nullptr;
    double world[16];
    if (!item || LXx_FAIL(item->QueryInterface(LXu_LOCATOR, &locator)) ||
        LXx_FAIL(static_cast<ILxLocator*>(locator)->WorldTransform4(channels, world)))
        return out;
    // Transposes while narrowing to float: the host's element 12 lands at 3, and its element 3 at
    // 12.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            out[std::size_t(4 * i + j)] = float(world[4 * j + i]);
    return out;
}

// Inverts in place a matrix that keeps its translation in elements 12 to 14. On false, `m` is
// unchanged.
bool invert_affine(matrix_t& m)
{
    // Written as a negated "within tolerance", so that a NaN fails the test and is refused too.
    if (!(std::fabs(m[15] - 1.0f) <= 1e-5f && std::fabs(m[3]) <= 1e-6f && std::fabs(m[7]) <= 1e-5f &&
          std::fabs(m[11]) <= 1e-5f))
        return false;
    const float a = m[0], b = m[1], c = m[2], d = m[4], e = m[5], f = m[6], g = m[8], h = m[9], i = m[10];
    const float det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    // The limit is absolute, so small scales count as singular: a uniform scale of 0.004 has
    // determinant 6.4e-8 and is refused.
    if (!(std::fabs(det) >= 1e-7f))
        return false;
    // The transposed cofactors over the determinant, row by row.
    const float inv[9] = {(e * i - f * h) / det, (c * h - b * i) / det, (b * f - c * e) / det,
                          (f * g - d * i) / det, (a * i - c * g) / det, (c * d - a * f) / det,
                          (d * h - e * g) / det, (b * g - a * h) / det, (a * e - b * d) / det};
    // Copied first, because the loop that computes the new translation overwrites these elements
    // while it still needs them.
    const float t[3] = {m[12], m[13], m[14]};
    for (int r = 0; r < 3; ++r)
        for (int col = 0; col < 3; ++col)
            m[std::size_t(4 * r + col)] = inv[3 * r + col];
    // The new translation is the old one, negated and taken through the inverse: scale 2 with
    // translation 4 gives scale 0.5 and translation -2.
    for (int col = 0; col < 3; ++col)
        m[std::size_t(12 + col)] = -(t[0] * inv[col] + t[1] * inv[3 + col] + t[2] * inv[6 + col]);
    // The check let tiny deviations through; exact values keep them out of the result.
    m[3] = m[7] = m[11] = 0.0f;
    m[15] = 1.0f;
    return true;
}

camera_lens_t camera_lens(double focal_length, double aperture_x, int dof, double f_stop, double focus_distance)
{
    camera_lens_t lens{45.0f, 0.0f, 1.0f};
    // Aperture and focal length must share a unit. An aperture of 36 with focal length 18 gives 2
    // * atan(1), 90 degrees.
    const double fov = 2.0 * std::atan(aperture_x / (2.0 * focal_length)) * degrees_per_radian;
    // Zero focal length gives 180 degrees, or NaN if the aperture is zero too; both end at the
    // widest value.
    lens.fov = std::isfinite(fov) && fov > 0.0 && fov < widest_fov ? float(fov) : widest_fov;
    // Otherwise the radius stays 0 and the focal distance 1. An f-stop of zero makes the radius
    // infinite or NaN, which becomes 0 as well.
    if (dof == 1) {
        const float stop = float(f_stop);
        const float radius = float(aperture_x / double(stop));
        lens.lens_radius = std::isfinite(radius) && radius >= 0.0f ? radius : 0.0f;
        lens.focal_distance = float(focus_distance);
    }
    return lens;
}

modo_host_t::modo_host_t() : scene_service_(lx::Service<ILxSceneService>(LXu_SCENESERVICE))
{
    if (scene_service_) {
        // Type 0 stands for "not known": mark_item_changed and export_cameras do nothing for it.
        if (LXx_FAIL(scene_service_->ItemTypeLookup(LXsITYPE_MESH, &mesh_type_)))
            mesh_type_ = 0;
        if (LXx_FAIL(scene_service_->ItemTypeLookup(LXsITYPE_CAMERA, &camera_type_)))
            camera_type_ = 0;
    }
}

modo_host_t::~modo_host_t()
{
    cameras_.clear();
    mesh_cache_.clear();
}

modo_host_t* create_modo_host() { return new modo_host_t(); }

std::string modo_host_t::get_name() { return "Modo"; }

std::string modo_host_t::get_version()
{
    // These stay zero without the platform service, and the version then reads "0.0".
    int version = 0, build = 0;
    if (auto* platform = lx::Service<ILxPlatformService>(LXu_PLATFORMSERVICE)) {
        platform->AppVersion(&version);
        platform->AppBuild(&build);
    }
    return std::to_string(version) + "." + std::to_string(build);
}

void* modo_host_t::get_window() { return nullptr; }

// Empty when there is no current scene or it has no file name; loading and saving then answer
// false.
std::string modo_host_t::side_car_path() const
{
    ILxScene* scene = current_scene();
    const char* file = scene ? scene->FileName() : nullptr;
    return side_car_name(file ? file : "");
}

bool modo_host_t::load_data(void*, std::vector<unsigned char>& data) { return read_side_car(side_car_path(), data); }

bool modo_host_t::save_data(void*, const std::vector<unsigned char>& data)
{
    return write_side_car(side_car_path(), data);
}

void modo_host_t::remove_side_car_file()
{
    const std::string path = side_car_path();
    if (path.empty())
        return;
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

// Drops the cached meshes that depend on the changed item; anything other than a mesh is ignored.
void modo_host_t::mark_item_changed(ILxUnknown* object)
{
    CLxUser_Item item(object);
    if (!item.test() || !mesh_type_ || !item.IsA(mesh_type_))
        return;
    // The instances of a hidden source converted its mesh themselves: their entries go with it.
    void* const changed = LXxIdentity(object);
    // Erasing yields the next entry, so the loop moves on in both branches. If A and B are
    // instances of S, a change to S drops all three, but a change to A leaves S and B.
    for (auto at = mesh_cache_.begin(); at != mesh_cache_.end();)
        at = at->first == changed || at->second.source == changed ? mesh_cache_.erase(at) : std::next(at);
}

// The object must come from create_modo_host, since it deletes itself, and must not be used
// afterwards.
void modo_host_t::release() { delete this; }

// Returns a scene even when the host has none open; it is then an empty group with an identity
// matrix.
iptr<i_model_object_t> modo_host_t::create_scene(void*)
{
    cameras_.clear();
    auto scene = make<scene_t, i_scene_t>();
    query<i_matrix_transform_t>(scene)->matrix() = identity_matrix;
    const iptr<i_group_t> root = query<i_group_t>(scene);

    ILxScene* current = current_scene();
    auto* selection = lx::Service<ILxSelectionService>(LXu_SELECTIONSERVICE);
    const double time = selection ? selection->GetTime() : 0.0;
    // Cached meshes hold for one time only. The negated comparison also clears the cache when
    // either time is NaN.
    if (!(time == last_time_))
        mesh_cache_.clear();
    last_time_ = time;

    if (current) {
        // Declared before the loan, so it is destroyed after it: the cache is swapped back while
        // the saver still exists.
        QuorvelSceneSaver saver(root);
        // The cache goes back to the adapter however the walk ends.
        struct lend_t {
            mesh_cache_t& owner;
            mesh_cache_t& borrower;
            lend_t(mesh_cache_t& a, mesh_cache_t& b) : owner(a), borrower(b) { std::swap(owner, borrower); }
            ~lend_t() { std::swap(owner, borrower); }
        } lend{mesh_cache_, saver.mesh_cache()};
        saver.Save(current, nullptr, nullptr);
        export_cameras(time, current, root, 0);
    }
    // The first camera found becomes the scene's camera; the top scene's own cameras come before
    // those of its sub-scenes.
    if (!cameras_.empty())
        scene->camera() = cameras_.front();
    return query<i_model_object_t>(scene);
}

// Sub-scene cameras go into the same group as the rest, so the nesting is not kept.
void modo_host_t::export_cameras(double time, ILxScene* scene, const iptr<i_group_t>& group, int depth)
{
    // Sub-scenes nest as the host keeps them; a runaway depth is the host's fault and ends the walk.
    if (!scene || depth > 64 || !camera_type_)
        return;
    // The bound comes from a count that is not limited to cameras; the checks below pass over an
    // index that yields no camera.
    const int count = scene->ItemCount(LXiCIT_ANY);
    for (int i = 0; i < count; ++i) {
        ILxItem* item = scene->ItemByIndex(camera_type_, i);
        if (item && item->Type() == camera_type_)
            export_camera(time, item, group);
    }
    for (int s = 0; s < scene->SubSceneCount(); ++s)
        export_cameras(time, scene->SubSceneByIndex(s), group, depth + 1);
}

void modo_host_t::export_camera(double time, ILxItem* item, const iptr<i_group_t>& group)
{
    ILxScene* scene = item->Context();
    ILxChannelRead* channels = scene ? scene->Channels(nullptr, time) : nullptr;
    if (!channels)
        return;
    const char* unique = item->UniqueName();
    const std::string name = unique ? unique : "";
    // A channel that cannot be read counts as 0, a value camera_lens has a fallback for in the
    // focal length, aperture and f-stop.
    auto read_double = [&](const char* channel) {
        double value = 0.0;
        if (LXx_FAIL(channels->Double(item, item->ChannelLookup(channel), &value)))
            return 0.0;
        return value;
    };
    int dof = 0;
    if (LXx_FAIL(channels->Integer(item, item->ChannelLookup("dof"), &dof)))
        dof = 0;
    const camera_lens_t lens = camera_lens(read_double("focalLen"), read_double("apertureX"), dof,
                                           read_double("fStop"), read_double("focusDist"));

    auto camera = make<pinhole_camera_t, i_pinhole_camera_t>();
    camera->fov() = lens.fov;
    camera->lens_radius() = lens.lens_radius;
    camera->focal_distance() = lens.focal_distance;
    auto as_camera = query<i_camera_t>(camera);
    as_camera->name() = name;
    // The name's leading bytes, padded with zeros when it is shorter. Names that agree in those
    // bytes get the same id.
    camera_id_t id{};
    for (std::size_t k = 0; k < id.size() && k < name.size(); ++k)
        id[k] = std::uint8_t(name[k]);
    as_camera->id() = id;

    auto transform = make<matrix_transform_t, i_matrix_transform_t>();
    matrix_t m = identity_matrix;
    void* locator = nullptr;
    double world[16];
    // `world` is read only after both calls succeed; otherwise the matrix stays the identity.
    if (LXx_OK(item->QueryInterface(LXu_LOCATOR, &locator)) &&
        LXx_OK(static_cast<ILxLocator*>(locator)->WorldTransform4(channels, world)))
        for (int k = 0; k < 16; ++k)
            m[std::size_t(k)] = float(world[k]);
    invert_affine(m);
    transform->matrix() = m;
    // The camera hangs below its own transform node, and that node goes into the group.
    query<i_group_t>(transform)->children().insert(query<i_model_object_t>(camera));
    group->children().insert(query<i_model_object_t>(transform));
    cameras_.push_back(as_camera);
}

} // namespace QuorvelModo
