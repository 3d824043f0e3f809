/*
 * Reads a 3D model with the assimp library and rebuilds it as graph nodes inside one container
 * node. import_file screens the file's header, has the library read and post-process it, and
 * passes the scene to build_from, which measures the node tree, asks for the unit and builds
 * transforms, instances, meshes, materials and cameras. The unit factor must be known before
 * building, because translations, vertices and camera points are multiplied by it. Caches keyed by
 * library pointers or file paths let nodes share meshes, materials and pixels. Errors reach
 * import_file as exceptions, while unreadable textures are collected as losses.
 */
#include "app/import/assimp_import.h"

#include <sys/stat.h>
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <cstring>
#include <fstream>
#include <iterator>
#include <regex>
#include <stdexcept>

#include <assimp/DefaultLogger.hpp>
#include <assimp/LogStream.hpp>
#include <assimp/ProgressHandler.hpp>

#include "app/GraphEditor/queries.h"
#include "app/commands/connections.h"
#include "app/commands/matrix_decomposition.h"
#include "app/commands/quorvel_node.h"
#include "app/commands/view_helpers.h"
#include "app/import/assimp_io.h"
#include "app/import/default_scene.h"
#include "app/pixel_conversion/texture_loader.h"
#include "core/api/ids.h"
#include "core/api/image_texture.h"
#include "core/api/mesh.h"
#include "core/api/values.h"
#include "core/api/wavelength_values.h"
#include "object_model/basic_unknown_map.h"

namespace dorevezuvi {

namespace api = quorvel::api;
namespace fs = std::filesystem;
using iface::iptr;
using iface::query;

namespace {

constexpr int depth_limit = 512; // deeper node trees are refused rather than walked on the stack
// Bounds the vertices, and also the faces, of one mesh node. Below 2^31 the running vertex offset
// and the shifted indices fit in 32 bits.
constexpr std::uint64_t vertex_limit = std::uint64_t(1) << 31;

const char* const failure_text = "Unable to import the file. This file format version is not supported, please try "
                                 "another format.\n\nBest supported formats: fbx, 3dm, skp, obj.\n\n";

class progress_handler_t final : public Assimp::ProgressHandler {
public:
    progress_handler_t(import_progress_t& dialog, std::string message) : dialog_(dialog), message_(std::move(message)) {}
    // Returning false would ask the library to abort the reading. A cancelled dialog is looked at
    // by import_file once the reading is over.
    bool Update(float percentage) override
    {
        dialog_.update(reading_progress_value(percentage), message_);
        return true;
    }

private:
    import_progress_t& dialog_;
    std::string message_;
};

// The library's errors that say a file the model refers to was not found, while it reads a model that it
// still reads: a part of the model is then lost (a material library, the objects of a scene). Its other
// errors mostly say how it filled a gap and are left to its log. The prefix the logger gives each line
// ("Error, T0: ") is dropped.
class missing_file_capture_t final : public Assimp::LogStream {
public:
    explicit missing_file_capture_t(std::vector<std::string>& lines) : lines_(lines) {}
    void write(const char* message) override
    {
        static const char* const missing[] = {"Unable to locate material file", "Unable to locate fallback material file",
                                              "Failed to read external file"};
        std::string line = message ? message : "";
        if (std::none_of(std::begin(missing), std::end(missing),
                         [&](const char* m) { return line.find(m) != std::string::npos; }))
            return;
        // Only a line that starts with "Error" loses its prefix: "Error, T0: Unable to locate
        // material file" becomes "Unable to locate material file". A colon further on, in a file
        // name for example, stays.
        if (const auto colon = line.find(": "); line.rfind("Error", 0) == 0 && colon != std::string::npos)
            line.erase(0, colon + 2);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        // Compared after the prefix and the line end are gone, so the same loss reported twice is
        // listed once.
        if (std::find(lines_.begin(), lines_.end(), line) == lines_.end())
            lines_.push_back(line);
    }

private:
    std::vector<std::string>& lines_;
};

// The library's log, "assimp_log.txt", in the folder the seam names (the program's log folder), created
// for one import and killed however it ends; its errors about missing files are also collected.
struct logger_scope_t {
    // The collected lines go into the caller's vector by reference, so that vector must outlive
    // this object; import_file declares it first for that reason.
    explicit logger_scope_t(std::vector<std::string>& missing_files)
    {
        const fs::path folder = import_ui().log_folder();
        const std::string file = (folder.empty() ? fs::path("assimp_log.txt") : folder / "assimp_log.txt").u8string();
        Assimp::DefaultLogger::create(file.c_str(), Assimp::Logger::VERBOSE, aiDefaultLogStream_FILE);
        // The logger takes ownership of an attached stream and deletes it when killed, hence a new
        // without a delete here.
        Assimp::DefaultLogger::get()->attachStream(new missing_file_capture_t(missing_files), Assimp::Logger::Err);
    }
    ~logger_scope_t() { Assimp::DefaultLogger::kill(); }
};

void info(const std::string& line) { Assimp::DefaultLogger::get()->info(line.c_str()); }

// Keeps the upper three rows, with the translation as the fourth number of each. The dropped last
// row is 0, 0, 0, 1 for an affine matrix.
matrix3x4 to_3x4(const aiMatrix4x4& m)
{
    return {m.a1, m.a2, m.a3, m.a4, m.b1, m.b2, m.b3, m.b4, m.c1, m.c2, m.c3, m.c4};
}

// A half turn about x (0), y (1) or, for other values, z. It starts from the identity and replaces
// the four entries of the turning plane. The sine of the float angle is about -9e-8, so tiny
// off-diagonal terms remain.
aiMatrix4x4 rotation_pi(int axis)
{
    const float angle = 3.14159274f;
    const float c = std::cos(angle), s = std::sin(angle);
    aiMatrix4x4 r;
    if (axis == 0) {
        r.b2 = c, r.b3 = -s, r.c2 = s, r.c3 = c;
    } else if (axis == 1) {
        r.a1 = c, r.a3 = s, r.c1 = -s, r.c3 = c;
    } else {
        r.a1 = c, r.a2 = -s, r.b1 = s, r.b2 = c;
    }
    return r;
}

// Finds the node connected to a plug and asks it for the value interface. The result can be null,
// and callers then leave the input as it is.
template <class Value>
iptr<Value> value_node(const iptr<GraphEditor::i_node_t>& node, const std::string& plug)
{
    return query<Value>(get_connected_node_as(query<iface::i_unknown_t>(node), plug, Value::iid));
}

// Turns a missing plug or a refused connection into an exception that names what was being joined,
// so a half-wired model ends the import instead of going unnoticed.
void connect_or_throw(const iptr<GraphEditor::i_connection_point_t>& from, const iptr<GraphEditor::i_connection_point_t>& to,
                      const char* what)
{
    if (!from || !to || !connect_points(nullptr, from, to))
        throw std::runtime_error(std::string("cannot connect ") + what);
}

// A node without a shape keeps its position and raises no error, since the layout does not affect
// the model.
void place(const iptr<GraphEditor::i_node_t>& node, const vector2f& at)
{
    if (auto shape = query<GraphEditor::i_shape_t>(node))
        shape->set_position(at);
}

vector2f add(const vector2f& a, float x, float y) { return vector2f{{a[0] + x, a[1] + y}}; }

std::string material_text(const aiMaterial& material, const char* key, unsigned type, unsigned index,
                          const std::string& fallback)
{
    aiString text;
    if (material.Get(key, type, index, text) == AI_SUCCESS)
        return std::string(text.C_Str(), text.length);
    return fallback;
}

// White is the value when the material has no such colour, because a failed Get leaves the
// variable alone.
aiColor3D material_colour(const aiMaterial& material, const char* key)
{
    aiColor3D colour(1, 1, 1);
    material.Get(key, 0, 0, colour);
    return colour;
}

float material_float(const aiMaterial& material, const char* key, float fallback)
{
    float value = fallback;
    // The fallback is written again on failure, so the result does not depend on what a failed Get
    // did to the variable.
    if (material.Get(key, 0, 0, value) != AI_SUCCESS)
        value = fallback;
    return value;
}

// Takes the first texture of the type, index 0. An empty result means there is none, and
// connect_texture then does nothing.
std::string texture_path(const aiMaterial& material, aiTextureType type)
{
    return material_text(material, _AI_MATKEY_TEXTURE_BASE, unsigned(type), 0, "");
}

} // namespace

// The library splits an FBX node into a chain of helpers named after it.
// "Door_$AssimpFbx$_Rotation" gives "Door" and "_$AssimpFbx$_Rotation", so the chain's members
// share a base and can be gathered into one model. Other names come back whole with an empty
// second part.
std::pair<std::string, std::string> split_pivot_name(const std::string& name)
{
    static const std::regex pattern(R"((.+)_\$AssimpFbx\$_(.+$))");
    std::smatch match;
    if (std::regex_match(name, match, pattern))
        return {match[1].str(), "_$AssimpFbx$_" + match[2].str()};
    return {name, ""};
}

// Sorts one node's matrix into the part that children inherit and the part that moves just the
// node's own geometry. One output receives the matrix and the other the identity, so callers can
// multiply both down the tree without a special case.
void split_pivot_transform(const aiMatrix4x4& m, const std::string& kind, aiMatrix4x4& transform, aiMatrix4x4& geometric)
{
    aiMatrix4x4 adjusted = m;
    // The half turns leave the three diagonal signs equal. Scales of (-1, -1, 1) get turns about x
    // and y and become (1, 1, 1); (-1, 1, 1) gets one turn about x and becomes (-1, -1, -1). An
    // odd number of mirrored axes thus stays a mirroring, spread over all three.
    if (kind == "_$AssimpFbx$_Scaling") {
        aiMatrix4x4 r;
        if (m.a1 < 0)
            r = rotation_pi(0);
        if (m.b2 < 0)
            r = r * rotation_pi(1);
        if (m.c3 < 0)
            r = r * rotation_pi(2);
        adjusted = m * r;
    }
    if (kind == "_$AssimpFbx$_GeometricTranslation" || kind == "_$AssimpFbx$_GeometricRotation" ||
        kind == "_$AssimpFbx$_GeometricScaling") {
        transform = aiMatrix4x4();
        geometric = adjusted;
    } else {
        transform = adjusted;
        geometric = aiMatrix4x4();
    }
}

// Post-processes a scene that has already been read; on failure it returns null and, if the caller
// passed a string, the reason. The scene belongs to the importer, so the returned pointer is good
// only while the importer keeps it.
const aiScene* assimp_process(Assimp::Importer& importer, const aiScene* read, std::string* reason)
{
    auto refuse = [&](const std::string& why) -> const aiScene* {
        if (reason)
            *reason = why;
        return nullptr;
    };
    if (!read)
        return refuse(importer.GetErrorString());
    // Reading and post-processing are separate calls so that this check can come between them: no
    // processing step gets to see a face without vertices. The scene is freed on refusal, and the
    // pointer passed in must not be used afterwards.
    for (unsigned m = 0; m < read->mNumMeshes; ++m) {
        const aiMesh& mesh = *read->mMeshes[m];
        for (unsigned f = 0; f < mesh.mNumFaces; ++f)
            if (mesh.mFaces[f].mNumIndices == 0) {
                importer.FreeScene();
                return refuse("A face of the model lists no vertices.");
            }
    }
    const aiScene* processed = importer.ApplyPostProcessing(assimp_import_flags);
    return processed ? processed : refuse(importer.GetErrorString());
}

// Walks the header line by line and accepts it only on reaching a lone "end_header" with each
// earlier line in a known form. The buffer holds the start of the file, so a header longer than
// the buffer is refused like one that never ends.
bool ply_header_acceptable(const char* data, std::size_t size)
{
    static const std::set<std::string> types = {"char",  "uchar",  "short", "ushort",  "int",     "uint",
                                                "float", "double", "int8",  "uint8",   "int16",   "uint16",
                                                "int32", "uint32", "float32", "float64"};
    std::size_t at = 0;
    bool first = true;
    while (at < size) {
        const char* end = static_cast<const char*>(std::memchr(data + at, '\n', size - at));
        if (!end)
            return false; // the header never ends
        std::string line(data + at, end);
        at = std::size_t(end - data) + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::vector<std::string> words;
        for (std::size_t i = 0; i < line.size();) {
            const std::size_t next = line.find_first_of(" \t", i);
            // Two separators in a row give next == i and add no word, so repeated blanks and tabs
            // do not produce empty words.
            if (next != i)
                words.push_back(line.substr(i, next == std::string::npos ? std::string::npos : next - i));
            if (next == std::string::npos)
                break;
            i = next + 1;
        }
        if (first) {
            if (words.size() != 1 || words[0] != "ply")
                return false;
            first = false;
            continue;
        }
        // A blank line inside the header is refused. The check also guarantees that words[0]
        // exists below.
        if (words.empty())
            return false;
        const std::string& key = words[0];
        if (key == "end_header")
            return words.size() == 1;
        if (key == "comment" || key == "obj_info")
            continue;
        if (key == "format") {
            if (words.size() != 3 || (words[1] != "ascii" && words[1] != "binary_little_endian" &&
                                      words[1] != "binary_big_endian") || words[2] != "1.0")
                return false;
        } else if (key == "element") {
            // A count is digits only, ten at most, so signs and fractions are refused: "element
            // vertex 8" passes and "element vertex -8" does not.
            if (words.size() != 3 || words[2].find_first_not_of("0123456789") != std::string::npos || words[2].size() > 10)
                return false;
        } else if (key == "property") {
            // The two accepted shapes are "property list uchar int vertex_indices", with both
            // types known, and "property float x". The property's own name is not examined.
            const bool list = words.size() == 5 && words[1] == "list" && types.count(words[2]) && types.count(words[3]);
            const bool plain = words.size() == 3 && types.count(words[1]);
            if (!list && !plain)
                return false;
        } else {
            return false;
        }
    }
    return false;
}

// Compares the counts an OFF header announces with the size of the file, so that a tiny file
// cannot ask for billions of vertices. For "OFF 8 6 12" the counts are 8 and 6, and the file must
// hold at least 48 and 12 bytes.
bool off_header_acceptable(const char* data, std::size_t size, std::uint64_t file_size)
{
    // Whitespace-separated words, '#' to the end of its line a comment, up to the first three.
    std::vector<std::string> words;
    // Four words are enough: an optional keyword, an optional "BINARY" and the two counts.
    for (std::size_t at = 0; at < size && words.size() < 4;) {
        const char c = data[at];
        if (c == '#') {
            const char* end = static_cast<const char*>(std::memchr(data + at, '\n', size - at));
            at = end ? std::size_t(end - data) + 1 : size;
        } else if (std::isspace(static_cast<unsigned char>(c))) {
            ++at;
        } else {
            const std::size_t start = at;
            while (at < size && !std::isspace(static_cast<unsigned char>(data[at])) && data[at] != '#')
                ++at;
            words.emplace_back(data + start, data + at);
        }
    }
    std::size_t first = 0;
    // A first word made of digits alone is already the vertex count, so a file without a keyword
    // is understood too.
    if (!words.empty() && words[0].find_first_not_of("0123456789") != std::string::npos)
        ++first; // the keyword ("OFF", "COFF", ...)
    if (first < words.size() && words[first] == "BINARY")
        ++first;
    if (words.size() < first + 2)
        return false;
    std::uint64_t counts[2];
    for (int i = 0; i < 2; ++i) {
        const std::string& word = words[first + std::size_t(i)];
        // Ten digits are at most 9999999999, which stoull can hold, so it cannot throw here. The
        // 32-bit limit is applied in the return below.
        if (word.empty() || word.size() > 10 || word.find_first_not_of("0123456789") != std::string::npos)
            return false;
        counts[i] = std::stoull(word);
    }
    // A vertex takes six bytes at the least ("0 0 0\n"), a face two.
    return counts[0] <= 0xFFFFFFFFu && counts[1] <= 0xFFFFFFFFu && counts[0] * 6 <= file_size && counts[1] * 2 <= file_size;
}

// Converts an angle across the image, in radians, to the matching angle down the image, in
// degrees. An angle that is not finite or not between 0 and pi gives 45, and an unusable aspect
// counts as 1.
float assimp_camera_fov(float across, float aspect)
{
    constexpr float pi = 3.14159265f;
    if (!(std::isfinite(across) && across > 0 && across < pi))
        return 45.0f;
    if (!(std::isfinite(aspect) && aspect > 0))
        aspect = 1.0f;
    // The tangent of the half angle shrinks with the aspect, not the angle itself: pi/2 across at
    // aspect 2 gives 2 * atan(1 / 2), about 53.1 degrees. At aspect 1 it would be 90, which the
    // clamp lowers to 89.
    const float fov = 2.0f * std::atan(std::tan(0.5f * across) / aspect) * 180.0f / pi;
    return std::clamp(fov, 1.0f, 89.0f);
}

// Maps the library's fraction to 0..100: 0.425 gives 42. The library passes -1 when it does not
// know how far it is, shown as 50.
int reading_progress_value(float percentage)
{
    if (percentage == -1.0f)
        return 50;
    const float value = percentage * 100.0f;
    // Written as a negated comparison so that NaN gives 0 as well. Large values are cut off before
    // the conversion to int, which would be undefined for them.
    if (!(value > 0.0f))
        return 0;
    return value >= 100.0f ? 100 : int(value);
}

// Makes the container before anything is read, so the building steps have a graph to fill. The
// body uses the members, since model_path and target_graph have been moved from by then.
assimp_import_t::assimp_import_t(fs::path model_path, command_host_t& controller, const vector2f& position,
                                 iptr<GraphEditor::i_graph_t> target_graph)
    : model_path_(std::move(model_path)), controller_(controller), position_(position),
      target_graph_(std::move(target_graph))
{
    const std::string file = model_path_.has_filename() ? model_path_.filename().u8string() : std::string(".");
    container_ = make_container_node(target_graph_, "Model (" + file + ")", position_, 1, 0);
    // Model nodes go into the container's own graph, cameras into the root graph unless
    // set_camera_graph names another.
    model_graph_ = query<GraphEditor::i_graph_t>(container_);
    camera_graph_ = controller_.root_graph();
    // The importer takes ownership of the handler and deletes it.
    importer_.SetIOHandler(new assimp_io_system_t);
}

assimp_import_t::~assimp_import_t() = default;

std::string assimp_import_t::model_path_utf8() const { return model_path_.u8string(); }

// Runs the whole import. A cancelled reading returns null before anything is built from the scene.
// Standard exceptions from the reading or the building end in a message box here and do not reach
// the caller.
iptr<GraphEditor::i_node_t> assimp_import_t::import_file()
{
    std::vector<std::string> missing_files;
    logger_scope_t logger(missing_files);
    info("this is my info-call");
    try {
        const std::string path = model_path_utf8();
        // A file that cannot be opened is just logged here; ReadFile below then fails and supplies
        // the reason shown to the user.
        if (std::FILE* probe = open_regular_file(path)) {
            char head[65536];
            const std::size_t got = std::fread(head, 1, sizeof head, probe);
            struct stat status {};
            // If fstat fails the size counts as 0, and an OFF header then passes only when both
            // its counts are 0.
            const std::uint64_t file_size = ::fstat(::fileno(probe), &status) == 0 ? std::uint64_t(status.st_size) : 0;
            std::fclose(probe);
            std::string extension = model_path_.extension().string();
            std::transform(extension.begin(), extension.end(), extension.begin(),
                           [](unsigned char c) { return char(std::tolower(c)); });
            // The library chooses its reader by extension or by content, so either sign triggers
            // the check. The length test keeps memcmp within the bytes that were read.
            const bool ply = extension == ".ply" || (got >= 3 && std::memcmp(head, "ply", 3) == 0);
            if (ply && !ply_header_acceptable(head, got))
                throw std::runtime_error("The PLY header holds lines or types the format does not know.");
            const bool off = extension == ".off" || (got >= 3 && strncasecmp(head, "off", 3) == 0);
            if (off && !off_header_acceptable(head, got, file_size))
                throw std::runtime_error("The OFF header counts more vertices or faces than the file can hold.");
        } else {
            info("File doesn't exist: " + path);
        }
        auto reading = import_ui().open_progress("Import", 100);
        importer_.SetPropertyInteger("IMPORT_FBX_PRESERVE_PIVOTS", 1);
        // The library keeps a handler it is given until another replaces it, and takes back its own default
        // when handed none without deleting ours: ours is owned here, and the default is put back once,
        // before ours and the dialog it refers to go, however the reading ends.
        const std::unique_ptr<progress_handler_t> handler(new progress_handler_t(*reading, "Reading file..."));
        importer_.SetProgressHandler(handler.get());
        struct default_handler_back_t {
            Assimp::Importer& importer;
            ~default_handler_back_t() { importer.SetProgressHandler(nullptr); }
        } const default_handler_back{importer_};
        std::string reason;
        const aiScene* scene = assimp_process(importer_, importer_.ReadFile(path, assimp_read_flags), &reason);
        if (!scene)
            throw std::runtime_error(reason.empty() ? "Can't import scene!" : reason);
        // The scene has been read but not built at this point, so leaving here adds no model nodes
        // to the container.
        if (reading->cancelled())
            return nullptr;
        reading->update(100, "Done");
        build_from(*scene);
        // Texture losses exist only after build_from, so both kinds are joined and reported here,
        // in a single message.
        std::vector<std::string> losses = missing_files;
        losses.insert(losses.end(), texture_losses_.begin(), texture_losses_.end());
        report_losses(losses);
    } catch (const std::exception& error) {
        // The fixed text, then the reason: the library's own when it could not read the file.
        import_ui().message(failure_text + std::string(error.what()), "Import Failed", message_icon::error);
    } catch (...) {
    }
    return container_;
}

// Logs each loss but shows the first twelve in the message: with 15 losses the text ends in "(3
// more in the log)".
void report_losses(const std::vector<std::string>& losses)
{
    if (losses.empty())
        return;
    constexpr std::size_t shown = 12;
    std::string text = "The model was imported without some of what the file refers to:\n";
    for (std::size_t i = 0; i < losses.size(); ++i) {
        import_ui().log("Model import: " + losses[i]);
        if (i < shown)
            text += "\n" + losses[i];
    }
    if (losses.size() > shown)
        text += "\n(" + std::to_string(losses.size() - shown) + " more in the log)";
    import_ui().message(text, "Import Warnings", message_icon::warning);
}

// Measures before it builds: the unit question needs the model's size and the progress dialog its
// node count. A tree that is too deep or refers to missing meshes also fails here, before nodes
// are made for it.
void assimp_import_t::build_from(const aiScene& scene)
{
    if (!scene.mRootNode)
        throw std::runtime_error("the model has no nodes");
    std::int32_t nodes = 0;
    const float inf = std::numeric_limits<float>::infinity();
    // Three minima, then three maxima, started inside out so that the first point replaces them. A
    // model without triangles leaves them inside out, and the next test turns the box into zeros.
    float box[6] = {inf, inf, inf, -inf, -inf, -inf};
    measure_scene(scene, *scene.mRootNode, "", aiMatrix4x4(), aiMatrix4x4(), 0, nodes, box);
    if (box[0] > box[3])
        std::fill(box, box + 6, 0.0f);
    const std::array<float, 3> size{box[3] - box[0], box[4] - box[1], box[5] - box[2]};
    // Must come before build_scene, which multiplies lengths by this factor as it creates nodes.
    unit_scale_ = import_ui().ask_units(size, "meters", false);
    build_progress_ = import_ui().open_progress("Import", nodes);
    visited_ = 0;
    build_scene(scene);
    build_progress_->update(nodes, "Done");
}

// Counts the nodes and grows the box over the triangles' corners, following the same pivot rules
// as build_node so that the size is that of the built model. Vertices no triangle uses do not
// count.
void assimp_import_t::measure_scene(const aiScene& scene, const aiNode& node, const std::string& parent_base,
                                    const aiMatrix4x4& world, const aiMatrix4x4& geometric, int depth,
                                    std::int32_t& nodes, float box[6])
{
    if (depth > depth_limit)
        throw std::runtime_error("the model's node tree is too deep");
    if (nodes == std::numeric_limits<std::int32_t>::max())
        throw std::runtime_error("the model has too many nodes");
    ++nodes;
    const auto [base, kind] = split_pivot_name(node.mName.C_Str());
    aiMatrix4x4 t, g;
    split_pivot_transform(node.mTransformation, kind, t, g);
    const aiMatrix4x4 node_world = world * t;
    // The geometric part passes along helpers with the same base and starts afresh at a node with
    // another name: it moves a model's own meshes, not its children.
    const aiMatrix4x4 node_geometric = (base != parent_base ? aiMatrix4x4() : geometric) * g;
    const aiMatrix4x4 placed = node_world * node_geometric;
    for (unsigned i = 0; i < node.mNumMeshes; ++i) {
        if (!node.mMeshes || node.mMeshes[i] >= scene.mNumMeshes || !scene.mMeshes[node.mMeshes[i]])
            throw std::runtime_error("a node refers to a mesh the model does not have");
        const aiMesh& mesh = *scene.mMeshes[node.mMeshes[i]];
        for (unsigned f = 0; f < mesh.mNumFaces && mesh.mFaces; ++f) {
            const aiFace& face = mesh.mFaces[f];
            if (face.mNumIndices != 3 || !face.mIndices)
                continue;
            for (unsigned k = 0; k < 3; ++k) {
                // A bad index is passed over while measuring; build_node_meshes throws on it
                // later.
                if (face.mIndices[k] >= mesh.mNumVertices || !mesh.mVertices)
                    continue;
                const aiVector3D p = placed * mesh.mVertices[face.mIndices[k]];
                const float v[3] = {p.x, p.y, p.z};
                for (int a = 0; a < 3; ++a) {
                    // The box value comes first in min and max, so a NaN coordinate compares false
                    // and leaves the box as it was.
                    box[a] = std::min(box[a], v[a]);
                    box[a + 3] = std::max(box[a + 3], v[a]);
                }
            }
        }
    }
    for (unsigned c = 0; c < node.mNumChildren; ++c)
        if (node.mChildren && node.mChildren[c])
            measure_scene(scene, *node.mChildren[c], base, node_world, node_geometric, depth + 1, nodes, box);
}

iptr<GraphEditor::i_node_t> assimp_import_t::make_node(const iptr<GraphEditor::i_graph_t>& graph,
                                                       const iface::guid_t& core_class, const std::string& name,
                                                       const vector2f& at)
{
    return make_graph_node(query<iface::i_unknown_t>(graph), controller_.object_factory(), core_class, name, at);
}

// Splits the matrix into scale, rotation and translation and writes them to the transform's
// inputs. Only the translation takes the unit factor, because the vertices are scaled when the
// mesh is made. With factor 0.01, a vertex at 2 under scale 3 and translation 10 moves from 16 to
// 0.1 + 3 * 0.02 = 0.16.
void assimp_import_t::set_srt(const iptr<GraphEditor::i_node_t>& transform, const aiMatrix4x4& m)
{
    float3 scale{}, rotation{}, translation{};
    decompose_transform_3x4(to_3x4(m), scale, rotation, translation);
    for (float& t : translation)
        t *= unit_scale_;
    const std::pair<const char*, const float3*> values[] = {
        {"scale", &scale}, {"rotation", &rotation}, {"translation", &translation}};
    for (const auto& [plug, value] : values)
        if (auto node = value_node<api::i_float3_t>(transform, plug))
            node->set_value(sml::float3{(*value)[0], (*value)[1], (*value)[2]});
}

void assimp_import_t::build_scene(const aiScene& scene)
{
    // Receives the root's place in the layout, which has no parent to be averaged into.
    accumulator_t discarded;
    build_node(scene, *scene.mRootNode, nullptr, "", aiMatrix4x4(), aiMatrix4x4(), discarded, 0);
    build_cameras(scene);
}

// Builds one node and then its children. parent_f is the transform gathered but not yet held by a
// connected parent, parent_a the same for the geometric part, and placed collects positions from
// which the owner's place in the layout is worked out. Helpers with the parent's base add to the
// parent's transform node instead of getting their own.
void assimp_import_t::build_node(const aiScene& scene, const aiNode& node, const iptr<GraphEditor::i_node_t>& parent_transform,
                                 const std::string& parent_base, const aiMatrix4x4& parent_f,
                                 const aiMatrix4x4& parent_a, accumulator_t& placed, int depth)
{
    if (depth > depth_limit)
        throw std::runtime_error("the model's node tree is too deep");
    ++visited_;
    if (build_progress_)
        build_progress_->update(visited_, "Building scene...");
    auto [base, kind] = split_pivot_name(node.mName.C_Str());
    // An unnamed root owns no model of its own, so the meshes the library's PLY reader hangs on it would be
    // lost: it takes the file's name instead.
    if (depth == 0 && base.empty() && node.mNumMeshes > 0)
        base = model_path_.stem().u8string();
    iptr<GraphEditor::i_node_t> transform = parent_transform;
    bool own = false;
    aiMatrix4x4 f_parent = parent_f, a_parent = parent_a;
    // A change of base starts a new model. "RootNode" gets no transform node; its matrix stays in
    // f and goes into the first models below it.
    if (base != parent_base && base != "RootNode") {
        transform = make_node(model_graph_, api::clsids::SRTTransform, base + " - Transform", vector2f{{0, 0}});
        attach_node_to_graph(transform);
        own = true;
        // Once the parent is connected, the graph applies its matrix, so the products start again
        // from the identity. Keeping them would apply the parent twice. Without a parent node they
        // are kept, since nothing else would apply them.
        if (parent_transform) {
            connect_or_throw(first_output(parent_transform), find_plug_by_name(transform, "parent"), "a model to its parent");
            f_parent = aiMatrix4x4();
            a_parent = aiMatrix4x4();
        }
    }
    aiMatrix4x4 t, g;
    split_pivot_transform(node.mTransformation, kind, t, g);
    const aiMatrix4x4 f = f_parent * t;
    const aiMatrix4x4 a = a_parent * g;
    // Helpers of one model write to the same transform in turn, each with a longer product: after
    // a translation T and a rotation R the node holds T * R.
    if (transform)
        set_srt(transform, f);

    accumulator_t fresh;
    // A node without a transform of its own reports to its owner's accumulator, so the positions
    // of a whole helper chain are averaged together.
    accumulator_t& below = own ? fresh : placed;
    // Children come before this node's meshes, because the choice below depends on whether they
    // have connected to the transform.
    for (unsigned c = 0; c < node.mNumChildren; ++c)
        if (node.mChildren && node.mChildren[c])
            build_node(scene, *node.mChildren[c], transform, base, f, a, below, depth + 1);

    if (transform && node.mNumMeshes > 0) {
        auto out = first_output(transform);
        iptr<GraphEditor::i_node_t> geometry_transform;
        // A transform that already feeds something must not take the geometric part, which would
        // move the children as well; it goes into an extra transform used by the meshes alone.
        // With no connections yet, f * a can be folded into the one node.
        if (out && !out->outer_edges().empty()) {
            geometry_transform = make_node(model_graph_, api::clsids::SRTTransform, base + " - GeomTransform", vector2f{{0, 0}});
            attach_node_to_graph(geometry_transform);
            connect_or_throw(out, find_plug_by_name(geometry_transform, "parent"), "a geometry transform");
            set_srt(geometry_transform, a);
        } else {
            set_srt(transform, f * a);
        }
        const vector2f q = build_node_meshes(scene, node, geometry_transform ? geometry_transform : transform, base);
        const vector2f contribution = add(q, 4, 12);
        vec2_add_assign(below.sum, contribution);
        ++below.count;
        if (geometry_transform)
            place(geometry_transform, contribution);
    }
    // The transform goes to the average position of what hangs below it, 3 further along y, and
    // that point counts for the parent. A first model with one mesh node and no children adds (4,
    // 12) and is placed at (4, 15).
    if (own) {
        vector2f at = fresh.sum;
        if (fresh.count)
            vec2_scale_assign(at, 1.0f / float(fresh.count));
        at = add(at, 0, 3);
        place(transform, at);
        vec2_add_assign(placed.sum, at);
        ++placed.count;
    }
}

// Makes the instance for a node's meshes, finds or builds the shared mesh node, and connects
// transform, geometry and materials. The returned position is the instance's, from which the
// caller lays out the transforms.
vector2f assimp_import_t::build_node_meshes(const aiScene& scene, const aiNode& node,
                                            const iptr<GraphEditor::i_node_t>& transform, const std::string& base)
{
    // Uses the number of instances before this one is added: the first sits at x = 0, the second
    // at 20.
    const vector2f q{{20.0f * float(instances_.size()), 0.0f}};
    auto instance = make_node(model_graph_, api::clsids::SurfaceInstance, base + " - Instance", q);
    attach_node_to_graph(instance);
    instances_.push_back(instance);
    connect_or_throw(first_output(instance), first_output(container_), "an instance to the model's output");
    connect_or_throw(first_output(transform), find_plug_by_name(instance, "transform"), "an instance's transform");

    std::vector<const aiMesh*> meshes;
    for (unsigned i = 0; i < node.mNumMeshes; ++i) {
        if (!node.mMeshes || node.mMeshes[i] >= scene.mNumMeshes || !scene.mMeshes[node.mMeshes[i]])
            throw std::runtime_error("a node refers to a mesh the model does not have");
        meshes.push_back(scene.mMeshes[node.mMeshes[i]]);
    }
    // Nodes that list the same meshes share one mesh node. The key is a set, so the order of the
    // list does not matter: meshes 1, 2 and 2, 1 are the same entry.
    const std::set<const aiMesh*> key(meshes.begin(), meshes.end());
    auto found = mesh_cache_.find(key);
    if (found == mesh_cache_.end()) {
        mesh_record_t record;
        record.mesh = make_node(model_graph_, api::clsids::TriangleMeshSurface, base + " - Mesh", add(q, -4, 9));
        attach_node_to_graph(record.mesh);

        std::uint64_t vertex_total = 0, triangle_total = 0;
        for (const aiMesh* mesh : meshes) {
            vertex_total += mesh->mNumVertices;
            triangle_total += mesh->mNumFaces;
        }
        if (vertex_total >= vertex_limit || triangle_total >= vertex_limit)
            throw std::runtime_error("the model's mesh is too large");
        std::vector<float> positions, normals, texcoords;
        std::vector<std::uint32_t> triangles;
        std::vector<std::int32_t> groups;
        positions.reserve(vertex_total * 3);
        normals.reserve(vertex_total * 3);
        texcoords.reserve(vertex_total * 2);
        std::uint32_t offset = 0;
        for (const aiMesh* mesh : meshes) {
            if (mesh->mMaterialIndex >= scene.mNumMaterials || !scene.mMaterials[mesh->mMaterialIndex])
                throw std::runtime_error("a mesh refers to a material the model does not have");
            const aiMaterial* material = scene.mMaterials[mesh->mMaterialIndex];
            // Groups are numbered in the order their materials are first met, and a material seen
            // again keeps its number: A, B, A gives 0, 1, 0. The size is read before the
            // insertion, so the first number is 0.
            const int group = record.groups.emplace(material, int(record.groups.size())).first->second;
            if (mesh->mNumVertices && !mesh->mVertices)
                throw std::runtime_error("a mesh without positions");
            for (unsigned f = 0; f < mesh->mNumFaces && mesh->mFaces; ++f) {
                const aiFace& face = mesh->mFaces[f];
                // Points, lines and larger polygons are left out. A group is pushed per accepted
                // triangle, so groups.size() is the triangle count and matches triangles.
                if (face.mNumIndices != 3 || !face.mIndices)
                    continue;
                for (unsigned k = 0; k < 3; ++k) {
                    if (face.mIndices[k] >= mesh->mNumVertices)
                        throw std::runtime_error("a face refers to a vertex the mesh does not have");
                    // The meshes' vertices are laid end to end, so indices shift by what came
                    // before: if the first mesh has 4 vertices, index 1 of the second becomes 5.
                    triangles.push_back(face.mIndices[k] + offset);
                }
                groups.push_back(group);
            }
            for (unsigned v = 0; v < mesh->mNumVertices; ++v) {
                const aiVector3D& p = mesh->mVertices[v];
                positions.insert(positions.end(), {p.x * unit_scale_, p.y * unit_scale_, p.z * unit_scale_});
                const aiVector3D n = mesh->mNormals ? mesh->mNormals[v] : aiVector3D(0, 0, 1);
                normals.insert(normals.end(), {n.x, n.y, n.z});
                const aiVector3D uv = mesh->mTextureCoords[0] ? mesh->mTextureCoords[0][v] : aiVector3D(0, 0, 0);
                texcoords.insert(texcoords.end(), {uv.x, uv.y});
            }
            offset += mesh->mNumVertices;
        }
        auto data = query<api::i_triangle_mesh_t>(record.mesh);
        if (!data)
            throw std::runtime_error("the mesh node takes no triangles");
        data->set_mesh_data(offset, positions.data(), 12, normals.data(), 12, texcoords.data(), 8, groups.size(),
                            triangles.data(), 12, std::int32_t(meshes.size()), groups.data(), 4);
        if (auto core = query<api::i_node1_t>(record.mesh))
            core->update(nullptr, false);
        // Cached only once the data is set, so an exception above leaves no incomplete entry
        // behind.
        found = mesh_cache_.emplace(key, std::move(record)).first;
    }
    connect_or_throw(first_output(found->second.mesh), find_plug_by_name(instance, "geometry"), "an instance's geometry");

    const std::int32_t first_material = find_plug_index(instance, "material");
    for (const auto& [material, group] : found->second.groups) {
        // Material plugs follow one another from the first, so group 2 belongs at first_material +
        // 2. The material is made even if the instance has no plug for it; it then stays
        // unconnected.
        auto container = make_material(*material, q, group);
        if (first_material < 0)
            continue;
        const auto& points = instance->top_connection_points();
        auto point = points.find(first_material + group);
        if (point != points.end())
            connect_or_throw(first_output(container), point->second, "a material");
    }
    return q;
}

// Creates a pinhole camera for each one in the scene and keeps it in cameras_ without attaching it
// to a graph. open_assimp_project attaches them later.
void assimp_import_t::build_cameras(const aiScene& scene)
{
    for (unsigned i = 0; i < scene.mNumCameras; ++i) {
        if (!scene.mCameras || !scene.mCameras[i])
            continue;
        const aiCamera& camera = *scene.mCameras[i];
        auto node = make_graph_node(query<iface::i_unknown_t>(camera_graph_ ? camera_graph_ : model_graph_),
                                    controller_.object_factory(),
                                    api::clsids::PinholeCamera, camera.mName.C_Str(),
                                    add(position_, -12, 3.0f * float(i)));
        // The camera sits where the node that carries it puts it: its record is in that node's frame.
        aiMatrix4x4 world;
        // Walks from the carrying node up to the root, putting each parent's matrix in front, so
        // the result is root * ... * holder. If no node has the camera's name, world stays the
        // identity.
        for (const aiNode* holder = scene.mRootNode->FindNode(camera.mName); holder; holder = holder->mParent)
            world = holder->mTransformation * world;
        // Directions take just the 3 x 3 part, since a translation must not turn them. They are
        // normalized afterwards because the matrix may scale; a zero vector is left as it is.
        aiMatrix3x3 turn(world);
        const aiVector3D eye = world * camera.mPosition;
        aiVector3D direction = turn * camera.mLookAt;
        aiVector3D up = turn * camera.mUp;
        if (direction.Length() > 0)
            direction.Normalize();
        if (up.Length() > 0)
            up.Normalize();
        // The target lies one model unit ahead of the eye. Both points then take the unit factor,
        // which keeps the viewing direction.
        const aiVector3D target = eye + direction;
        iptr<api::i_float3_t> eye_value, target_value, up_value;
        if (get_camera_lookat(query<iface::i_unknown_t>(node), eye_value, target_value, up_value)) {
            eye_value->set_value(sml::float3{eye.x * unit_scale_, eye.y * unit_scale_, eye.z * unit_scale_});
            target_value->set_value(sml::float3{target.x * unit_scale_, target.y * unit_scale_, target.z * unit_scale_});
            if (std::fabs(up.y) < 0.01f)
                up_value->set_value(sml::float3{up.x, up.y, up.z});
            else
                up_value->set_value(sml::float3{0, 1, 0});
        }
        const float fov = assimp_camera_fov(camera.mHorizontalFOV, camera.mAspect);
        if (auto value = value_node<api::i_float_t>(node, "fov"))
            value->set_value(fov);
        cameras_.push_back(node);
    }
}

// Returns the container for a material, building it on first use. The key is the library's
// pointer, valid as long as the importer holds the scene. A later caller gets the same container,
// which stays where the first one put it.
iptr<GraphEditor::i_node_t> assimp_import_t::make_material(const aiMaterial& material, const vector2f& at, int group)
{
    auto cached = material_cache_.find(&material);
    if (cached != material_cache_.end())
        return cached->second;
    const std::string name = material_text(material, "?mat.name", 0, 0, "NoName");
    // Groups step sideways and alternate between two heights so that neighbours do not overlap:
    // from at, group 0 goes to (6, 3), group 1 to (10, 6) and group 2 to (14, 3).
    auto container = make_container_node(model_graph_, name,
                                         add(at, 6.0f + 4.0f * float(group), 3.0f * float(group % 2 + 1)), 1, 0);
    attach_node_to_graph(container);
    material_cache_.emplace(&material, container);
    const auto graph = query<GraphEditor::i_graph_t>(container);

    auto generic = make_node(graph, api::clsids::GenericMaterial, name, vector2f{{0, 0}});
    attach_node_to_graph(generic);
    connect_or_throw(first_output(generic), first_output(container), "a material to its container");
    auto scattering = make_node(graph, api::clsids::ObjScattering, "Scattering", vector2f{{-4, 3}});
    attach_node_to_graph(scattering);
    connect_or_throw(first_output(scattering), find_plug_by_name(generic, "scattering"), "a scattering");

    set_color_input(graph, scattering, "diffuse", material_colour(material, "$clr.diffuse"),
                    texture_path(material, aiTextureType_DIFFUSE), vector2f{{-10, 6}});
    set_color_input(graph, scattering, "specular", material_colour(material, "$clr.specular"),
                    texture_path(material, aiTextureType_SPECULAR), vector2f{{-4, 6}});
    float opacity = material_float(material, "$mat.opacity", 1.0f);
    // An opacity of exactly 0 is raised to 0.3, so the surface does not vanish. Other values,
    // however small, are kept.
    if (opacity == 0.0f)
        opacity = 0.3f;
    set_float_input(graph, scattering, "opaqueness", opacity, texture_path(material, aiTextureType_OPACITY),
                    vector2f{{-1, 6}});
    set_float_input(graph, scattering, "shininess", material_float(material, "$mat.shininess", 1.0f),
                    texture_path(material, aiTextureType_SHININESS), vector2f{{-1, 6}});

    const std::string height = texture_path(material, aiTextureType_HEIGHT);
    // The height map drives the bump node's scale, while the strength from the material goes to
    // its amount, 1 if the material names none.
    if (!height.empty()) {
        auto bump = make_node(graph, api::clsids::BumpMapping, "Bump Mapping", vector2f{{3, 9}});
        attach_node_to_graph(bump);
        connect_or_throw(first_output(bump), find_plug_by_name(generic, "displacement"), "a bump mapping");
        set_float_input(graph, bump, "scale", 1.0f, height, vector2f{{3, 12}});
        if (auto amount = value_node<api::i_float_t>(bump, "amount"))
            amount->set_value(material_float(material, "$mat.bumpscaling", 1.0f));
    }
    const std::string normals = texture_path(material, aiTextureType_NORMALS);
    if (!normals.empty()) {
        auto mapping = make_node(graph, api::clsids::NormalMapping, "Normal Mapping", vector2f{{3, 9}});
        attach_node_to_graph(mapping);
        connect_or_throw(first_output(mapping), find_plug_by_name(generic, "displacement"), "a normal mapping");
        set_float_input(graph, mapping, "normal", 1.0f, normals, vector2f{{3, 12}});
    }
    return container;
}

// Writes the plain colour before trying the texture, so the input has a usable value if there is
// no texture or it cannot be read.
void assimp_import_t::set_color_input(const iptr<GraphEditor::i_graph_t>& graph, const iptr<GraphEditor::i_node_t>& node,
                                      const std::string& input, const aiColor3D& colour, const std::string& texture,
                                      const vector2f& at)
{
    if (auto value = value_node<api::i_rgb_spectrum_t>(node, input))
        value->set_value(1.0f, sml::float3{colour.r, colour.g, colour.b});
    connect_texture(graph, node, input, texture, at);
}

void assimp_import_t::set_float_input(const iptr<GraphEditor::i_graph_t>& graph, const iptr<GraphEditor::i_node_t>& node,
                                      const std::string& input, float value, const std::string& texture,
                                      const vector2f& at)
{
    if (auto target = value_node<api::i_float_t>(node, input))
        target->set_value(value);
    connect_texture(graph, node, input, texture, at);
}

// Adds a texture node for one input. Failures to load stay in here: they are recorded as a loss
// and the import goes on. A node that cannot be connected is removed again, so it does not lie
// loose in the material's graph.
void assimp_import_t::connect_texture(const iptr<GraphEditor::i_graph_t>& graph, const iptr<GraphEditor::i_node_t>& node,
                                      const std::string& input, const std::string& texture, const vector2f& at)
{
    if (texture.empty())
        return;
    const fs::path path = texture_file(texture);
    try {
        auto image = make_texture(path, graph, at);
        attach_node_to_graph(image);
        if (!connect_points(nullptr, first_output(image), find_plug_by_name(node, input)))
            graph->remove_node(image);
    } catch (const std::exception& error) {
        // an unreadable texture leaves the value in place; the user is told once the import is done
        std::error_code missing;
        // The overload with an error code does not throw, which matters inside this handler. It
        // separates a file that is absent from one that is there but could not be loaded.
        const std::string loss = fs::is_regular_file(path, missing)
                                     ? "Texture not read: " + path.u8string() + " (" + error.what() + ")"
                                     : "Texture not found: " + path.u8string();
        if (std::find(texture_losses_.begin(), texture_losses_.end(), loss) == texture_losses_.end())
            texture_losses_.push_back(loss);
    }
}

// Relative paths start at the model's folder: "tex\wood.png" for a model in /models gives
// /models/tex/wood.png. The result is also the key of the texture cache.
fs::path assimp_import_t::texture_file(const std::string& texture) const
{
    // Paths written on other systems may separate folders with backslashes.
    std::string portable = texture;
    std::replace(portable.begin(), portable.end(), '\\', '/');
    fs::path path = fs::u8path(portable);
    if (!path.is_absolute())
        path = model_path_.parent_path() / path;
    return path;
}

// Loads a file on its first use and creates further nodes that share its pixels after that. A
// second node is needed because each material has its own graph. Failures throw and are not
// cached, so a later use of the path tries again.
iptr<GraphEditor::i_node_t> assimp_import_t::make_texture(const fs::path& path, const iptr<GraphEditor::i_graph_t>& graph,
                                                          const vector2f& at)
{
    auto cached = texture_cache_.find(path);
    if (cached == texture_cache_.end()) {
        std::error_code error;
        if (!fs::is_regular_file(path, error))
            throw std::runtime_error("no texture file");
        std::pair<float, float> position{at[0], at[1]};
        auto node = query<GraphEditor::i_node_t>(
            load_image_texture(path, &controller_, position, query<iface::i_unknown_t>(graph), false));
        if (!node)
            throw std::runtime_error("no texture node");
        iface::set_string_value(query<iface::i_unknown_map_t>(node), "name", path.filename().u8string());
        texture_cache_.emplace(path, node);
        return node;
    }
    auto wrapped = query<i_quorvel_node_t>(cached->second);
    if (!wrapped)
        throw std::runtime_error("the cached texture is no core node");
    // The copy takes the core class of the loaded node, so it is the same kind of texture as the
    // one whose pixels it shares.
    auto node = make_node(graph, wrapped->core_class_id(), path.filename().u8string(), at);
    auto pixels = query<api::i_image_texture_t>(node);
    if (!pixels)
        throw std::runtime_error("the texture node takes no pixels");
    pixels->share_with(query<api::i_image_texture_t>(cached->second));
    return node;
}

// Opens a model as a new project: a default scene first, then the model connected to its
// instances, then the cameras. If the import returns null, the default scene remains without a
// model.
void open_assimp_project(const fs::path& model_path, command_host_t& controller, const iptr<GraphEditor::i_graph_t>& graph)
{
    const default_scene_t set_up = create_default_scene(controller, graph);
    assimp_import_t import(model_path, controller, vector2f{{-6, 6}}, graph);
    import.set_camera_graph(graph);
    auto container = import.import_file();
    if (!container)
        return;
    attach_node_to_graph(container);
    // The container is attached before it is connected, and zoom_extents runs after both, when the
    // model is part of the scene.
    connect_or_throw(first_output(container), find_plug_by_name(set_up.scene, "instances"), "the model to the scene");
    zoom_extents(query<iface::i_unknown_t>(set_up.renderer), {});
    std::array<std::int32_t, 2> resolution{};
    float aspect = 1.0f;
    float read_aspect = 0.0f;
    // The height is tested before the division. 1920 x 1080 gives about 1.78; without a usable
    // resolution the cameras get 1.
    if (get_render_resolution(query<iface::i_unknown_t>(set_up.renderer), resolution, read_aspect) && resolution[1] > 0)
        aspect = float(resolution[0]) / float(resolution[1]);
    for (const auto& camera : import.cameras()) {
        if (auto value = value_node<api::i_float_t>(camera, "aspect_ratio"))
            value->set_value(aspect);
        attach_node_to_graph(camera);
    }
}

// Imports into an existing graph. The container is returned neither attached nor connected to the
// scene, which is left to the caller, and the result is null if the reading was cancelled.
iptr<GraphEditor::i_node_t> import_assimp_into_scene(const fs::path& model_path, command_host_t& controller,
                                                     const vector2f& position, const iptr<GraphEditor::i_graph_t>& graph)
{
    assimp_import_t import(model_path, controller, position, graph);
    return import.import_file();
}

} // namespace dorevezuvi
