// A controller for the importers without a window, for the fuzz targets and the benchmarks: the core build
// linked in, the application's registry chain (core, editor, wrappers), a fresh project graph on demand.
// One for the whole run, as the application keeps one.
#pragma once

#include "app/GraphEditor/graph.h"
#include "app/GraphEditor/registry.h"
#include "app/commands/commands.h"
#include "app/commands/quorvel_node.h"
#include "core/api/quorvel.h"
#include "object_model/object.h"
#include "object_model/object_factory.h"

namespace dorevezuvi {

class headless_import_host_t final : public command_host_t {
public:
    headless_import_host_t()
    {
        quorvel_create(&core_);
        iface::multi_object_factory_t::create(nullptr, {core_->object_factory(), GraphEditor::create_graph_editor_factory()},
                                              iface::i_object_factory_t::iid, registry_.slot());
        register_wrapper_classes(*registry_);
        new_project();
    }

    void new_project()
    {
        root = nullptr;
        GraphEditor::graph_t::create(nullptr, nullptr, GraphEditor::i_graph_t::iid, root.slot());
    }

    iface::iptr<quorvel::api::i_quorvel_t> engine_root() override { return core_; }
    iface::i_event_handler_t* event_handler() override
    {
        return &static_cast<iface::outer_t<ignoring_handler_t>&>(*handler_).imp();
    }
    void broadcast_event(const iface::iptr<iface::i_event_t>&) override {}
    GraphEditor::item_set& selection() override { return selection_; }
    void set_selection(const GraphEditor::item_set& items) override { selection_ = items; }
    iface::iptr<GraphEditor::i_graph_t> root_graph() override { return root; }
    iface::iptr<iface::i_object_factory_t> object_factory() override { return registry_; }
    command_manager_t& command_manager() override { return commands_; }

    iface::iptr<GraphEditor::i_graph_t> root;

private:
    struct ignoring_handler_t final : iface::inner_t<iface::i_event_handler_t> {
        using inner_t::inner_t;
        void handle(const iface::iptr<iface::i_event_t>&) override {}
    };
    iface::iptr<quorvel::api::i_quorvel_t> core_;
    iface::iptr<iface::i_object_factory_t> registry_;
    iface::iptr<iface::i_unknown_t> handler_{new iface::outer_t<ignoring_handler_t>(nullptr)};
    GraphEditor::item_set selection_;
    command_manager_t commands_{*this};
};

// Kept to the end of the process: objects of the core outlive every use.
inline headless_import_host_t& headless_import_host()
{
    static auto* host = new headless_import_host_t;
    return *host;
}

} // namespace dorevezuvi
