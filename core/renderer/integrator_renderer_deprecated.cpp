// The older renderer classes: their plug lists and class data, the fixed background opacity and their
// registration.
#include "core/renderer/integrator_renderer_deprecated.h"

#include "core/values/float.h"

namespace quorvel {

namespace {

// index of each plug role; the first class lacks both background plugs, the second the opacity
const integrator_renderer_imp_t::plug_layout_t first_layout{{0, 1, 2, 3, 4, 5, -1, -1, 6, 7, 8}, true};
// Entries follow the order of the role constants: the missing opacity is -1 at role 7, so render
// mode, role 8, is plug 7 here. The final false keeps the driver from putting a MitchellFilter of
// its own in place of a source that is no filter.
const integrator_renderer_imp_t::plug_layout_t second_layout{{0, 1, 2, 3, 4, 5, 6, -1, 7, 8, 9}, false};

} // namespace

// Only a reference to `data` is kept, so it must outlive the node; the function-local statics of
// the two class_data() functions do.
older_integrator_renderer_imp_t::older_integrator_renderer_imp_t(iface::i_unknown_t* controller,
                                                                 const node_class_data_t& data,
                                                                 const plug_layout_t& layout)
    : integrator_renderer_imp_t(controller, layout), data_(data), opacity_(float_t::default_source(1.0f)())
{
    const auto opacity = iface::query<i_2d_numeric_t>(opacity_);
    if (!opacity)
        throw std::logic_error("the Float node is no 2D numeric");
    // The driver stores a bare pointer, and opacity_ is what keeps the node alive once the local
    // reference goes.
    fix_background_opacity(opacity.get());
}

// Members go before the base destructor runs, so the driver's own shut_down() would come too late
// to protect opacity_.
older_integrator_renderer_imp_t::~older_integrator_renderer_imp_t()
{
    // no pass may read the opacity node once it goes
    shut_down();
}

// Searches this class's own metadata, so a plug the class lacks, such as "background opacity",
// throws key_not_found.
const iface::any_map& older_integrator_renderer_imp_t::plug_info(const std::string& plug_name) const
{
    const auto& all = iface::any_map_get<const iface::any_map&>(data_.metadata(), "plug_info");
    return iface::any_map_get<const iface::any_map&>(all, plug_name);
}

void older_integrator_renderer_imp_t::deserialize(const iface::iptr<iface::i_serializer_t>& serializer)
{
    std::uint32_t version = 0;
    // A node made to be read never ran set_up_plugs(), so its plugs are completed from this
    // class's data after the read.
    read_node_versioned(*this, serializer, version);
    complete_plugs(data_);
}

// The driver must get the same layout that class_data() describes, or its roles would index the
// wrong plugs.
integrator_renderer1_imp_t::integrator_renderer1_imp_t(iface::i_unknown_t* controller)
    : older_integrator_renderer_imp_t(controller, class_data(), first_layout)
{
}

const node_class_data_t& integrator_renderer1_imp_t::class_data()
{
    static const node_class_data_t data(describe(clsids::IntegratorRenderer_Deprecated, first_layout));
    return data;
}

integrator_renderer2_imp_t::integrator_renderer2_imp_t(iface::i_unknown_t* controller)
    : older_integrator_renderer_imp_t(controller, class_data(), second_layout)
{
}

const node_class_data_t& integrator_renderer2_imp_t::class_data()
{
    static const node_class_data_t data(describe(clsids::IntegratorRenderer2_Deprecated, second_layout));
    return data;
}

QUORVEL_NODE_CLASS(node_class_of<integrator_renderer1_t>());
// This class shares the class name "IntegratorRenderer" with the current one, so only the clsid
// tells them apart.
QUORVEL_NODE_CLASS(node_class_of<integrator_renderer2_t>());

} // namespace quorvel
