// GlossyDiffuseTranslucent: class data, plugs and the two-sided coated scattering function of a hit.
#include "core/scattering/glossy_diffuse_translucent.h"

namespace quorvel {

namespace {

// The six coat plugs and the switch of one face; `back` names and describes the back face's.
void add_coat_plugs(std::vector<plug_declaration_t>& plugs, std::int32_t first, bool back)
{
    // An empty suffix gives the front plugs their bare names, so the offset 2 plug is "eta" on the
    // front and "eta_b" on the back. Both faces run through the same code and so keep the same
    // plug order, defaults and ranges.
    const std::string suffix = back ? "_b" : "";
    const std::string ui = back ? "Back " : "";
    const std::string of_face = back ? " of the back face" : "";
    const auto name = [&](const char* n) { return std::string(n) + suffix; };
    // The offsets from `first` must follow the order of plug_index_t from Rs_plug to mb_plug,
    // because cache_coat_source finds a back plug by the same offsets. The strings behind the
    // c_str() calls are temporaries that live only until this statement ends.
    plugs.push_back(scaled_spectrum_plug(first, name("Rs").c_str(), 0.15f,
                                         scattering_plug_info((ui + "Coating Color").c_str(),
                                                              ("Color of the glossy coating layer" + of_face + ".").c_str())));
    plugs.push_back(scaled_spectrum_plug(first + 1, name("A").c_str(), 0.0f,
                                         scattering_plug_info((ui + "Coating Absorption").c_str(),
                                                              ("Absorption of the coating layer" + of_face + ".").c_str())));
    plugs.push_back(numeric_plug(first + 2, name("eta").c_str(), 0.0f,
                                 scattering_slider_info((ui + "Coating Index").c_str(),
                                                        ("Index of refraction of the coating layer" + of_face + ".").c_str(),
                                                        "linear", 0.0f, 5.0f, 0.0f, 5.0f)));
    plugs.push_back(numeric_plug(first + 3, name("d").c_str(), 0.0f,
                                 scattering_slider_info((ui + "Coating Depth").c_str(),
                                                        ("Depth of the coating layer" + of_face + ".").c_str(), "log",
                                                        0.0f, 10.0f, 0.0f, 10.0f)));
    plugs.push_back(numeric_plug(first + 4, name("r").c_str(), 0.1f,
                                 scattering_slider_info((ui + "Roughness").c_str(),
                                                        ("Roughness of the coating layer" + of_face + ".").c_str(), "log",
                                                        0.0f, 1.0f, 0.0f, 1.0f)));
    // The two anisotropy descriptions are written out whole because their wording differs between
    // the faces by more than the `of_face` ending.
    plugs.push_back(numeric_plug(
        first + 5, name("an").c_str(), 0.0f,
        scattering_slider_info((ui + "Anisotropy").c_str(),
                               back ? "Anisotropy of the specular highlight of the coating of the back face."
                                    : "Anisotropy of the specular highlight of the coating layer.",
                               "linear", -1.0f, 1.0f, -1.0f, 1.0f)));
    plugs.push_back(numeric_plug(first + 6, name("anr").c_str(), 0.0f,
                                 scattering_slider_info((ui + "Anisotropy Rotation").c_str(),
                                                        back ? "Anisotropy rotation for the specular highlight of the back face."
                                                             : "Anisotropy rotation for the specular highlight.",
                                                        "linear", 0.0f, 360.0f, 0.0f, 360.0f)));
    plugs.push_back(bool_plug(first + 7, name("mb").c_str(), false,
                              scattering_plug_info((ui + "Multi-bounce").c_str(),
                                                   ("Enable multibounce mode for the coating layer" + of_face + ".").c_str())));
}

// Builds the list in index order: Rd, Rt and two_sided take 0 to 2, the front coat 3 to 10, the
// back coat 11 to 18 and the label 19. A new plug needs its place both here and in plug_index_t,
// and a new coat plug needs one in each face's run.
std::vector<plug_declaration_t> glossy_diffuse_translucent_plugs()
{
    using imp = glossy_diffuse_translucent_imp_t;
    std::vector<plug_declaration_t> plugs{
        scaled_spectrum_plug(imp::Rd_plug, "Rd", 0.5f,
                             scattering_plug_info("Diffuse Color", "Color of the base diffuse layer.")),
        spectrum_plug(imp::Rt_plug, "Rt", {1.0f, 1.0f, 1.0f},
                      scattering_plug_info("Transmission Color", "Color of transmitted light.")),
        bool_plug(imp::two_sided_plug, "two_sided", false,
                  scattering_plug_info("Two Sided", "If disabled, use the same parameters for the front and back face.")),
    };
    add_coat_plugs(plugs, imp::Rs_plug, false);
    add_coat_plugs(plugs, imp::Rs_b_plug, true);
    plugs.push_back(label_plug_declaration(imp::label_plug));
    return plugs;
}

} // namespace

// The data is built on the first call, which C++ makes safe against concurrent callers, and later
// calls return the same object. The plug list is therefore assembled once for the process.
const node_class_data_t& glossy_diffuse_translucent_imp_t::class_data()
{
    static const node_class_data_t data(node_class_description_t{
        clsids::GlossyDiffuseTranslucent,
        node_class_info(clsids::GlossyDiffuseTranslucent, scattering_node_interfaces()),
        "A BSDF simulating a dielectric glossy coating over a diffuse translucent material.",
        {"http://en.wikipedia.org/wiki/Gloss_(optics)",
         "http://en.wikipedia.org/wiki/Bidirectional_scattering_distribution_function",
         "https://github.com/imageworks/OpenShadingLanguage/wiki/OSL-Light-Path-Expressions"},
        glossy_diffuse_translucent_plugs()});
    return data;
}

// Maps a plug of either face onto the front's numbering, so one switch serves both. For d_b_plug
// the sum is 14 - 11 + 3 = 6, which is d_plug; for a front plug the index comes out unchanged. The
// source itself is still fetched with the original `index`, since the mapped one would read the
// front's plug.
void glossy_diffuse_translucent_imp_t::cache_coat_source(coat_sources_t& coat, std::int32_t front_index,
                                                         std::int32_t index)
{
    switch (index - front_index + Rs_plug) {
    case Rs_plug: coat.Rs = source_as<i_surface_spectrum_t>(index); break;
    case A_plug: coat.A = source_as<i_surface_spectrum_t>(index); break;
    case eta_plug: coat.eta = source_as<i_surface_numeric_t>(index); break;
    case d_plug: coat.d = source_as<i_surface_numeric_t>(index); break;
    case r_plug: coat.r = source_as<i_surface_numeric_t>(index); break;
    case an_plug: coat.an = source_as<i_surface_numeric_t>(index); break;
    case anr_plug: coat.anr = source_as<i_surface_numeric_t>(index); break;
    case mb_plug: {
        // Unlike the colours and numbers, whose sources are kept and evaluated at each hit, the
        // switch is read here once and stored as a plain bool. With no source it is false.
        const i_bool_t* source = source_as<i_bool_t>(index);
        coat.mb = source && source->value();
        break;
    }
    default: break;
    }
}

// Refreshes the cached state of one plug. The two range tests rely on each face's coat plugs being
// contiguous in plug_index_t, with Rs first and mb last. An index outside the handled ones, such
// as label_plug, changes nothing here.
void glossy_diffuse_translucent_imp_t::cache_source(std::int32_t index)
{
    if (index == Rd_plug) {
        Rd_ = source_as<i_surface_spectrum_t>(index);
    } else if (index == Rt_plug) {
        Rt_ = source_as<i_surface_spectrum_t>(index);
    } else if (index == two_sided_plug) {
        const i_bool_t* source = source_as<i_bool_t>(index);
        // Read at caching time, so create_bsdf only tests a bool to choose between one and two
        // coats.
        two_sided_ = source && source->value();
    } else if (index >= Rs_plug && index <= mb_plug) {
        cache_coat_source(front_, Rs_plug, index);
    } else if (index >= Rs_b_plug && index <= mb_b_plug) {
        cache_coat_source(back_, Rs_b_plug, index);
    }
}

// In the order the sources are read: colour, index, absorption, roughness, anisotropy, depth.
schlick_coat_t glossy_diffuse_translucent_imp_t::evaluate_coat(const coat_sources_t& sources, const surface_hit_t& hit,
                                                               const render_context_t& context)
{
    schlick_coat_t coat;
    const spectral_value_t Rs = evaluate_colour(sources.Rs, hit, context);
    // The colour and the index are combined into one reflectance, which both the reflection and
    // the transmission lobe use. The last argument of each evaluate_number call here equals the
    // default declared for that plug, so a changed default has to be changed in both places.
    coat.R0 = coat_reflectance(Rs, evaluate_number(sources.eta, hit, context, 0.0f));
    coat.A = lane_clamp_nan_high(evaluate_colour(sources.A, hit, context), 0.0f, 1.0f);
    const float r = evaluate_number(sources.r, hit, context, 0.1f);
    const float an = evaluate_number(sources.an, hit, context, 0.0f);
    const float d = evaluate_number(sources.d, hit, context, 0.0f);
    // Roughness, anisotropy and depth reach the coat only through this call, and create_bsdf later
    // copies coat.d into the transmission.
    clamp_coat_shape(coat, r, an, d);
    coat.mb = sources.mb;
    return coat;
}

// Evaluates the sources at the hit and hands the results to two lobes that describe the same
// sheet. Both take their base colour and coat values from one evaluation, so they cannot disagree
// about the material.
bsdf_t* glossy_diffuse_translucent_imp_t::create_bsdf(const ray_t&, const surface_hit_t& hit,
                                                      render_context_t& context) const
{
    schlick_two_sided_reflection_t reflection;
    reflection.flags = schlick_two_sided_reflection_t::default_flags;
    // only the transmission carries the node's label
    reflection.label = label_t();
    reflection.Rd = lane_clamp_nan_high(evaluate_colour(Rd_, hit, context), 0.0f, 1.0f);
    // Read before the coats but held in a local, as only the transmission lobe uses it.
    const spectral_value_t Rt = lane_clamp_nan_high(evaluate_colour(Rt_, hit, context), 0.0f, 1.0f);
    reflection.front = evaluate_coat(front_, hit, context);
    // one-sided: the back plugs are not read at all
    reflection.back = two_sided_ ? evaluate_coat(back_, hit, context) : reflection.front;

    // Light crossing the sheet meets both coats, so this lobe takes the reflectance, absorption
    // and depth of each. Roughness, anisotropy and the multi-bounce switch stay with the
    // reflection. When the node is one-sided, the `_b` values equal the front ones.
    schlick_transmission_t transmission;
    transmission.flags = schlick_transmission_t::default_flags;
    transmission.label = label();
    transmission.Rd = reflection.Rd;
    transmission.Rt = Rt;
    transmission.R0 = reflection.front.R0;
    transmission.R0_b = reflection.back.R0;
    transmission.A = reflection.front.A;
    transmission.A_b = reflection.back.A;
    transmission.d = reflection.front.d;
    transmission.d_b = reflection.back.d;
    // The lobes are passed in the order of the composite's template arguments, reflection first.
    return make_bsdf<glossy_diffuse_translucent_bsdf_t>(context, hit, reflection, transmission);
}

QUORVEL_NODE_CLASS(node_class_of<glossy_diffuse_translucent_t>());

} // namespace quorvel
