// Light-path-expression outputs: the lists read from their texts, the deprecated classes' own filter, the
// class data of the six classes and their registration.
#include "core/renderer/lpe_output.h"

#include "core/cameras/mitchell_filter.h"
#include "core/renderer/label_list.h"

namespace quorvel {

namespace {

// Builds the class descriptions of six output node classes, registers them, and supplies the two
// steps that the header's templates run in on_update: reading an expression list and making an
// owned filter. Each class_data() builds its description on its first call through
// list_description or rgba_description and then hands out the same object. The plug numbers
// written in those descriptions must agree with the plug indices the templates compare in
// on_plug_update, or a source would land in the wrong member.
const char* const lpe_refs_documentation = "https://github.com/imageworks/OpenShadingLanguage/wiki/OSL-Light-Path-Expressions";
const char* const lpe_refs_regex = "https://en.wikipedia.org/wiki/Regular_expression";
const char* const default_id = "output";
const char* const default_expressions = "CD*L";
// The leading "!" is split off when the list is read: lpe_list_t::read turns this default into the
// set {"C<Ts>*B"} with negated = true.
const char* const default_alpha_expressions = "!C<Ts>*B";

// Passed by address as the default source of the filter plugs. Each call makes another node, so
// the two filter plugs of an RGBA output do not share one filter.
iface::iptr<api::i_node1_t> new_mitchell_filter()
{
    iface::iptr<api::i_node1_t> node;
    mitchell_filter_t::create(nullptr, api::i_node1_t::iid, node.slot());
    return node;
}

iface::any_map text_info(const char* ui_name, const char* desc)
{
    return iface::any_map{{"ui-name", std::string(ui_name)}, {"desc", std::string(desc)}};
}

// Five entries are common to all six classes; `channel` is the one that tells a gray, RGB or RGBA
// description apart.
iface::guid_set lpe_interfaces(const iface::guid_t& channel)
{
    return {api::i_node1_t::iid,    api::iids::i_lpe_output_t, iids::i_output_desc_t,
            iids::i_lpe_output_desc_t, channel,                 iface::i_serializable_t::iid};
}

// `what` must not be null, because it is appended to a std::string. The deprecated gray and RGB
// classes do pass null to list_description, which returns before it would call this.
std::string lpe_desc(const char* what)
{
    return std::string("Node used to generate ") + what +
           " output based on Light Path Expressions. Light path expressions are an extremely flexible way to "
           "create custom render outputs, based on regular expressions. ";
}

plug_declaration_t id_declaration(bool with_info)
{
    return {0, "id", {iids::i_string_t}, false, string_t::default_source(default_id),
            with_info ? text_info("Id", "The name to give to the new output.") : iface::any_map{}};
}

// Gray and RGB classes, current (with "filter") and deprecated.
node_class_description_t list_description(const iface::guid_t& clsid, const iface::guid_t& channel, bool deprecated,
                                          const char* what)
{
    std::vector<plug_declaration_t> plugs{
        id_declaration(!deprecated),
        {1, "expressions", {iids::i_string_t}, false, string_t::default_source(default_expressions),
         deprecated ? iface::any_map{}
                    : text_info("Expressions", "Comma separated list of light path expressions.")},
    };
    // The deprecated classes end here with two plugs and with empty description and reference
    // lists; their filter comes from replace_own_filter instead of a plug.
    if (deprecated)
        return {clsid, node_class_info(clsid, lpe_interfaces(channel)), {}, {}, std::move(plugs)};
    // Index 2 has to stay equal to filter_plug in lpe_list_output_imp_t, which picks the member to
    // fill by that number.
    plugs.push_back({2, "filter", {iids::i_filter_t}, false, &new_mitchell_filter,
                     text_info("Filter", "Pixel filter to be used for the generated output.")});
    return {clsid, node_class_info(clsid, lpe_interfaces(channel)), lpe_desc(what),
            {lpe_refs_documentation, lpe_refs_regex}, std::move(plugs)};
}

// The alpha list is plug 2 in the deprecated layout and plug 3 in the current one, where "rgb
// filter" takes 2. lpe_rgba_output_base_t derives its constants from the same flag, so both places
// have to change together.
node_class_description_t rgba_description(const iface::guid_t& clsid, bool deprecated)
{
    const iface::guid_set interfaces = lpe_interfaces(iids::i_lpe_rgba_output_desc_t);
    if (deprecated)
        return {clsid,
                node_class_info(clsid, interfaces),
                {},
                {},
                {id_declaration(false),
                 {1, "rgb expressions", {iids::i_string_t}, false, string_t::default_source(default_expressions)},
                 {2, "alpha expressions", {iids::i_string_t}, false,
                  string_t::default_source(default_alpha_expressions)}}};
    return {clsid,
            node_class_info(clsid, interfaces),
            lpe_desc("a color and alpha"),
            {lpe_refs_documentation, lpe_refs_regex},
            {id_declaration(true),
             {1, "rgb expressions", {iids::i_string_t}, false, string_t::default_source(default_expressions),
              text_info("RGB Expressions",
                        "Comma separated list of light path expressions for the rgb part of the output.")},
             {2, "rgb filter", {iids::i_filter_t}, false, &new_mitchell_filter,
              text_info("RGB Filter", "Pixel filter to be used for the rgb part of output.")},
             {3, "alpha expressions", {iids::i_string_t}, false, string_t::default_source(default_alpha_expressions),
              text_info("Alpha Expressions",
                        "Comma separated list of light path expressions for the alpha part of the output.")},
             {4, "alpha filter", {iids::i_filter_t}, false, &new_mitchell_filter,
              text_info("Alpha Filter", "Pixel filter to be used for the alpha part of output.")}}};
}

// The shared "plug_info" map is empty, so the second lookup finds no entry whatever the plug name
// is, and the result is what any_map_get gives for a missing key.
const iface::any_map& deprecated_plug_info(const std::string& plug_name)
{
    const auto& all = iface::any_map_get<const iface::any_map&>(deprecated_lpe_output_metadata(), "plug_info");
    return iface::any_map_get<const iface::any_map&>(all, plug_name);
}

} // namespace

// Parses into locals and stores the set and the flag at the end, so an exception from value() or
// the parser leaves the previous pair in place. A null source counts as an empty text, which gives
// an empty set and negated = false.
void lpe_list_t::read()
{
    bool negation = false;
    expression_set_t read = parse_label_list(source ? source->value() : std::string(), negation);
    expressions.swap(read);
    negated = negation;
}

void replace_own_filter(iface::iptr<i_filter_t>& held)
{
    iface::iptr<i_filter_t> fresh;
    // A create call that reports success but leaves the pointer null counts as a failure too. The
    // throw comes before `held` is touched.
    if (!mitchell_filter_t::create(nullptr, iids::i_filter_t, fresh.slot()) || !fresh)
        throw std::runtime_error("a light-path output could not make its MitchellFilter");
    // Gives up the output's reference to the previous filter. Whoever still needs a pointer got
    // earlier from filter() must hold a reference of their own.
    held = std::move(fresh);
}

const iface::any_map& deprecated_lpe_output_metadata()
{
    // One map serves the three deprecated classes, and metadata() hands out its address, so it has
    // to live as long as the program does.
    static const iface::any_map metadata{{"plug_info", iface::any_map{}}};
    return metadata;
}

const node_class_data_t& lpe_gray32f_output_imp_t::class_data()
{
    static const node_class_data_t data(list_description(
        api::clsids::LPE_Gray32F_Output, iids::i_lpe_gray_output_desc_t, false, "a monochromatic"));
    return data;
}

const node_class_data_t& lpe_rgb32f_output_imp_t::class_data()
{
    static const node_class_data_t data(
        list_description(api::clsids::LPE_RGB32F_Output, iids::i_lpe_rgb_output_desc_t, false, "an rgb color"));
    return data;
}

const node_class_data_t& lpe_rgba32f_output_imp_t::class_data()
{
    static const node_class_data_t data(rgba_description(api::clsids::LPE_RGBA32F_Output, false));
    return data;
}

const node_class_data_t& lpe_gray32f_output1_imp_t::class_data()
{
    // The null text is acceptable only together with deprecated = true, which keeps it from
    // reaching lpe_desc.
    static const node_class_data_t data(
        list_description(clsids::LPE_Gray32F_Output_Deprecated, iids::i_lpe_gray_output_desc_t, true, nullptr));
    return data;
}

const node_class_data_t& lpe_rgb32f_output1_imp_t::class_data()
{
    static const node_class_data_t data(
        list_description(clsids::LPE_RGB32F_Output_Deprecated, iids::i_lpe_rgb_output_desc_t, true, nullptr));
    return data;
}

const node_class_data_t& lpe_rgba32f_output1_imp_t::class_data()
{
    static const node_class_data_t data(rgba_description(clsids::LPE_RGBA32F_Output_Deprecated, true));
    return data;
}

const iface::any_map& lpe_gray32f_output1_imp_t::plug_info(const std::string& plug_name) const
{
    return deprecated_plug_info(plug_name);
}

const iface::any_map& lpe_rgb32f_output1_imp_t::plug_info(const std::string& plug_name) const
{
    return deprecated_plug_info(plug_name);
}

const iface::any_map& lpe_rgba32f_output1_imp_t::plug_info(const std::string& plug_name) const
{
    return deprecated_plug_info(plug_name);
}

// Registration names the outer node_object_t types, not the _imp_t classes that hold class_data().
QUORVEL_NODE_CLASS(node_class_of<lpe_gray32f_output_t>());
QUORVEL_NODE_CLASS(node_class_of<lpe_rgb32f_output_t>());
QUORVEL_NODE_CLASS(node_class_of<lpe_rgba32f_output_t>());
QUORVEL_NODE_CLASS(node_class_of<lpe_gray32f_output1_t>());
QUORVEL_NODE_CLASS(node_class_of<lpe_rgb32f_output1_t>());
QUORVEL_NODE_CLASS(node_class_of<lpe_rgba32f_output1_t>());

} // namespace quorvel
