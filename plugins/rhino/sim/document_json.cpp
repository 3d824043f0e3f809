// JSON documents into the SDK stand-in's document objects.
#include "document_json.h"

#include <stdexcept>

#include <boost/property_tree/json_parser.hpp>

namespace rhino_sim {

namespace pt = boost::property_tree;

namespace {

// Turns a parsed property tree into a CRhinoDoc, from small readers for lists, colours, matrices
// and meshes up to build_document. Blocks are built before the document's objects, because
// object() checks a block index against the definitions the document already holds. Input that
// cannot be used throws, and the half-built document is then freed by its unique_ptr. to_hex and
// from_hex stand apart from this: they carry the plug-in's stored bytes as text for the
// simulator's open and save.
std::vector<double> numbers(const pt::ptree& tree, const std::string& key)
{
    std::vector<double> out;
    // A missing key gives an empty list, which the callers take as the sign to use their default.
    // An item that is not a number makes get_value throw.
    if (auto list = tree.get_child_optional(key))
        for (const auto& item : *list)
            out.push_back(item.second.get_value<double>());
    return out;
}

std::wstring wide(const std::string& text)
{
    // Document texts are ASCII or UTF-8; wide characters above 0x7f come through code point by code point.
    std::wstring out;
    for (std::size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // The lead byte tells how many bytes follow, and the mask on the next line strips its
        // length bits. For 0xc3 0xa9, extra is 1 and code starts as 3; the loop then makes 3 << 6
        // | 0x29 = 0xe9.
        int extra = c < 0x80 ? 0 : c < 0xe0 ? 1 : c < 0xf0 ? 2 : 3;
        unsigned code = extra == 0 ? c : extra == 1 ? c & 0x1f : extra == 2 ? c & 0x0f : c & 0x07;
        ++i;
        // The second condition keeps a sequence cut off by the end of the text from being read
        // past it.
        for (int k = 0; k < extra && i < text.size(); ++k, ++i)
            code = code << 6 | (static_cast<unsigned char>(text[i]) & 0x3f);
        out += wchar_t(code);
    }
    return out;
}

ON_Color color(const pt::ptree& tree, const std::string& key, ON_Color fallback)
{
    const auto values = numbers(tree, key);
    // A list that is too short counts as no colour at all; values after the third are ignored and
    // fractions are cut off, so 254.9 becomes 254.
    if (values.size() < 3)
        return fallback;
    return ON_Color(int(values[0]), int(values[1]), int(values[2]));
}

ON_Xform xform(const pt::ptree& tree, const std::string& key)
{
    const auto values = numbers(tree, key);
    ON_Xform out = ON_Xform::Identity();
    // The sixteen values run row by row: value 7 goes to row 1, column 3. With a different count
    // the result stays the identity.
    if (values.size() == 16)
        for (int i = 0; i < 16; ++i)
            out.m_xform[i / 4][i % 4] = values[std::size_t(i)];
    return out;
}

ON_3dPoint point(const pt::ptree& tree, const std::string& key, ON_3dPoint fallback)
{
    const auto values = numbers(tree, key);
    // Unlike color(), this wants exactly three values; a fourth one also selects the fallback.
    return values.size() == 3 ? ON_3dPoint{values[0], values[1], values[2]} : fallback;
}

ON_Mesh mesh(const pt::ptree& tree)
{
    ON_Mesh out;
    if (auto list = tree.get_child_optional("vertices"))
        for (const auto& v : *list) {
            const auto p = numbers(v.second, "");
            // at() makes a vertex with too few numbers throw instead of reading past its list;
            // normals and uvs do the same.
            out.m_V.push_back({float(p.at(0)), float(p.at(1)), float(p.at(2))});
        }
    if (auto list = tree.get_child_optional("normals"))
        for (const auto& v : *list) {
            const auto p = numbers(v.second, "");
            out.m_N.push_back({float(p.at(0)), float(p.at(1)), float(p.at(2))});
        }
    if (auto list = tree.get_child_optional("uvs"))
        for (const auto& v : *list) {
            const auto p = numbers(v.second, "");
            out.m_T.push_back({float(p.at(0)), float(p.at(1))});
        }
    if (auto list = tree.get_child_optional("faces"))
        for (const auto& f : *list) {
            const auto p = numbers(f.second, "");
            if (p.size() != 3 && p.size() != 4)
                throw std::runtime_error("a face has three or four corners");
            ON_MeshFace face;
            // A triangle repeats its third corner as the fourth, the openNURBS way to mark one:
            // corners 0, 1, 2 become 0, 1, 2, 2. Four corners are copied as they are.
            for (int k = 0; k < 4; ++k)
                face.vi[k] = int(p[std::size_t(k < int(p.size()) ? k : 2)]);
            out.m_F.push_back(face);
        }
    return out;
}

std::unique_ptr<CRhinoObject> object(const pt::ptree& tree, const CRhinoDoc& document)
{
    const std::string kind = tree.get<std::string>("kind", "mesh");
    std::unique_ptr<CRhinoObject> out;
    if (kind == "instance") {
        auto instance = std::make_unique<CRhinoInstanceObject>();
        const int definition = tree.get<int>("definition", 0);
        // Only definitions already stored in the document are counted here, so the order of
        // building decides what an instance may name.
        if (definition < 0 || definition >= int(document.m_instance_definitions.size()))
            throw std::runtime_error("an instance names a block that is not defined before it");
        // Points at a definition the document owns, so the instance must not be used after its
        // document is gone.
        instance->m_definition = document.m_instance_definitions[std::size_t(definition)].get();
        instance->m_xform = xform(tree, "xform");
        instance->m_meshable = false;
        out = std::move(instance);
    } else {
        out = std::make_unique<CRhinoObject>();
        // Kinds other than "mesh" and "instance" give an object that CreateMeshes cannot mesh. Its
        // meshes are still read, and reach GetMeshes only through has_render_meshes.
        out->m_meshable = kind == "mesh";
        if (auto list = tree.get_child_optional("meshes"))
            for (const auto& m : *list)
                out->m_meshes.push_back(mesh(m.second));
        // Makes GetMeshes return meshes before any CreateMeshes call, as for an object that has
        // been meshed already.
        if (tree.get<bool>("has_render_meshes", false))
            out->m_render_meshes = out->m_meshes;
    }
    // The layer index is not checked here; ObjectLayer() answers with a default layer when it lies
    // outside the table.
    out->m_attributes.m_layer_index = tree.get<int>("layer", 0);
    out->m_attributes.m_material_index = tree.get<int>("material", -1);
    out->m_attributes.m_material_source = ON::object_material_source(tree.get<int>("material_source", 0));
    out->m_hidden = tree.get<bool>("hidden", false);
    // Objects inside blocks do not pass through AddObject, so the back pointer that ObjectLayer()
    // needs is set here for them. The cast is sound because build_document, the caller, holds the
    // document as non-const.
    out->m_document = const_cast<CRhinoDoc*>(&document);
    return out;
}

ON::unit_system units(const std::string& name)
{
    static const std::pair<const char*, ON::unit_system> table[] = {
        {"none", ON::no_unit_system}, {"microns", ON::microns}, {"millimeters", ON::millimeters},
        {"centimeters", ON::centimeters}, {"meters", ON::meters}, {"kilometers", ON::kilometers},
        {"inches", ON::inches}, {"feet", ON::feet}};
    for (const auto& [text, value] : table)
        if (name == text)
            return value;
    throw std::runtime_error("unknown units: " + name);
}

} // namespace

std::string to_hex(const std::vector<unsigned char>& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) {
        // High half first, so 0x3f becomes "3f"; from_hex relies on this order.
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

std::vector<unsigned char> from_hex(const std::string& text)
{
    // Takes both cases although to_hex writes lower case only, so hex edited by hand can be read
    // as well.
    auto value = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        throw std::runtime_error("not a hex digit");
    };
    // Checked before the loop, which reads two characters at a time and would otherwise run past
    // the last one.
    if (text.size() % 2)
        throw std::runtime_error("hex text of odd length");
    std::vector<unsigned char> out;
    // Each pair makes one byte: "3f" is 3 << 4 | 15 = 63.
    for (std::size_t i = 0; i < text.size(); i += 2)
        out.push_back(static_cast<unsigned char>(value(text[i]) << 4 | value(text[i + 1])));
    return out;
}

std::unique_ptr<CRhinoDoc> build_document(const pt::ptree& tree)
{
    auto document = std::make_unique<CRhinoDoc>();
    document->m_units = units(tree.get<std::string>("units", "meters"));
    if (auto list = tree.get_child_optional("layers"))
        for (const auto& item : *list) {
            CRhinoLayer layer;
            layer.m_name = ON_wString(wide(item.second.get<std::string>("name", "")));
            layer.m_color = color(item.second, "color", ON_Color(0, 0, 0));
            layer.m_bVisible = item.second.get<bool>("visible", true);
            layer.m_material_index = item.second.get<int>("material", -1);
            document->m_layer_table.m_layers.push_back(layer);
        }
    if (auto list = tree.get_child_optional("materials"))
        for (const auto& item : *list) {
            const pt::ptree& m = item.second;
            CRhinoMaterial material;
            material.SetMaterialName(wide(m.get<std::string>("name", "")).c_str());
            // The fallback is the field's own value from the new material, so a missing key leaves
            // the default untouched. The numeric fields below work the same way.
            material.m_ambient = color(m, "ambient", material.m_ambient);
            material.m_diffuse = color(m, "diffuse", material.m_diffuse);
            material.m_emission = color(m, "emission", material.m_emission);
            material.m_specular = color(m, "specular", material.m_specular);
            material.m_reflection = color(m, "reflection", material.m_reflection);
            material.m_transparent = color(m, "transparent", material.m_transparent);
            material.m_index_of_refraction = m.get<double>("ior", material.m_index_of_refraction);
            material.m_reflectivity = m.get<double>("reflectivity", material.m_reflectivity);
            material.m_shine = m.get<double>("shine", material.m_shine);
            material.m_transparency = m.get<double>("transparency", material.m_transparency);
            if (auto textures = m.get_child_optional("textures"))
                for (const auto& t : *textures) {
                    ON_Texture texture;
                    texture.m_filename = ON_wString(wide(t.second.get<std::string>("file", "")));
                    texture.m_bOn = t.second.get<bool>("on", true);
                    texture.m_type = ON_Texture::TYPE(t.second.get<int>("type", 1));
                    texture.m_uvw = xform(t.second, "uvw");
                    material.m_textures.push_back(texture);
                }
            document->m_material_table.m_materials.push_back(material);
        }
    if (auto list = tree.get_child_optional("definitions"))
        for (const auto& item : *list) {
            auto definition = std::make_unique<CRhinoInstanceDefinition>();
            // The definition joins the document only after its objects are built. While block 1 is
            // being read the table holds one entry, so its instances can name block 0 but neither
            // block 1 nor block 2. Blocks therefore cannot contain each other in a circle.
            if (auto objects = item.second.get_child_optional("objects"))
                for (const auto& o : *objects)
                    definition->m_objects.push_back(object(o.second, *document));
            document->m_instance_definitions.push_back(std::move(definition));
        }
    if (auto list = tree.get_child_optional("objects"))
        for (const auto& item : *list)
            document->AddObject(object(item.second, *document));
    if (auto list = tree.get_child_optional("views"))
        for (const auto& item : *list) {
            const pt::ptree& v = item.second;
            auto view = std::make_unique<CRhinoView>();
            CRhinoViewport& viewport = view->m_viewport;
            viewport.m_name = ON_wString(wide(v.get<std::string>("name", "")));
            const std::string projection = v.get<std::string>("projection", "perspective");
            // A missing projection means perspective, while a name that is not known gives
            // unknown_view and does not throw.
            viewport.m_viewport.m_projection = projection == "parallel"      ? ON::parallel_view
                                               : projection == "perspective" ? ON::perspective_view
                                                                             : ON::unknown_view;
            const auto frustum = numbers(v, "frustum");
            // A frustum with other than six values is ignored as a whole, which leaves the default
            // one. The frustum_valid flag is read separately and does not depend on this.
            if (frustum.size() == 6)
                for (int i = 0; i < 6; ++i)
                    viewport.m_viewport.m_frustum[i] = frustum[std::size_t(i)];
            viewport.m_viewport.m_frustum_valid = v.get<bool>("frustum_valid", true);
            viewport.m_viewport.m_location = point(v, "location", viewport.m_viewport.m_location);
            viewport.m_viewport.m_direction = point(v, "direction", viewport.m_viewport.m_direction);
            viewport.m_viewport.m_up = point(v, "up", viewport.m_viewport.m_up);
            // A malformed id does not stop the build: ON_UuidFromString turns it into a default
            // ON_UUID.
            viewport.m_viewport.m_viewport_id = ON_UuidFromString(v.get<std::string>("id", "").c_str());
            viewport.m_model_xform = xform(v, "model_xform");
            view->m_page_view = v.get<bool>("page", false);
            // The address is taken before the view is moved into the list; the move hands over
            // ownership and leaves the view where it is. If several views are marked active, the
            // last one wins.
            if (v.get<bool>("active", false))
                document->m_active_view = view.get();
            document->m_views.push_back(std::move(view));
        }
    return document;
}

// The caller gets the parsed tree as well as the document, because the simulator takes the
// plug-in's data from it and writes it out again on save. Both the parsing and the building may
// throw.
std::unique_ptr<CRhinoDoc> read_document(const std::string& path, pt::ptree& tree)
{
    pt::read_json(path, tree);
    return build_document(tree);
}

} // namespace rhino_sim
