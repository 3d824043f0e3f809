// The attribute page: the selected nodes as a scrollable list of collapsible sections, each value node
// with its one control and every other node with the sections of the nodes connected to its inputs. It
// rebuilds on a selection change, refreshes the controls of a changed or renamed node in place, and
// empties itself when a project is opened or started anew.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include <wx/panel.h>
#include <wx/recguard.h>
#include <wx/scrolwin.h>

#include "app/attribute_editor/attribute_host.h"
#include "core/api/node.h"
#include "object_model/commands.h"
#include "object_model/object.h"

namespace OstrandWidgets {
class OstraScrollBar;
}

namespace dorevezuvi {

class NodeCtrl;
class NodePanel;

using node_ptr = iface::iptr<quorvel::api::i_node1_t>;
struct node_order {
    bool operator()(const node_ptr& a, const node_ptr& b) const { return a.get() < b.get(); }
};
using core_node_set = std::set<node_ptr, node_order>;

// Which sections start expanded.
class expander_t {
public:
    virtual ~expander_t() = default;
    virtual bool is_expanded(const node_ptr& node) const = 0;
    virtual std::shared_ptr<expander_t> child_expander(const node_ptr& node, const node_ptr& connected) const = 0;
};

class no_expander_t final : public expander_t {
public:
    bool is_expanded(const node_ptr&) const override { return false; }
    std::shared_ptr<expander_t> child_expander(const node_ptr&, const node_ptr&) const override;
};

// Expanded: the selected nodes, and everything below a selected material.
class material_expander_t final : public expander_t {
public:
    material_expander_t(std::shared_ptr<const core_node_set> selection, bool inherited)
        : selection_(std::move(selection)), inherited_(inherited)
    {
    }
    bool is_expanded(const node_ptr& node) const override;
    std::shared_ptr<expander_t> child_expander(const node_ptr& node, const node_ptr& connected) const override;

private:
    std::shared_ptr<const core_node_set> selection_; // shared by the expanders of one page
    bool inherited_;
};

// Where a section stands: the node of the section it is nested in (none at the top) and its own node.
using section_place = std::pair<const quorvel::api::i_node1_t*, const quorvel::api::i_node1_t*>;

// Expanded as the sections at the same places were on the page before, and as `base` says elsewhere: a page
// built again for a change of the graph keeps what the user opened and closed, also below a node that the
// change moved (a material taken off its object becomes a section of its own with all it holds).
class kept_expander_t final : public expander_t {
public:
    kept_expander_t(std::shared_ptr<const std::map<section_place, bool>> kept, std::shared_ptr<expander_t> base,
                    const quorvel::api::i_node1_t* parent = nullptr)
        : kept_(std::move(kept)), base_(std::move(base)), parent_(parent)
    {
    }
    bool is_expanded(const node_ptr& node) const override;
    std::shared_ptr<expander_t> child_expander(const node_ptr& node, const node_ptr& connected) const override;

private:
    std::shared_ptr<const std::map<section_place, bool>> kept_;
    std::shared_ptr<expander_t> base_;
    const quorvel::api::i_node1_t* parent_; // the node whose nested sections this expander decides
};

// Every node upstream of `node` through its plugs that keep one connection, each reached once.
void remove_upstream_nodes(const node_ptr& node, core_node_set& nodes);
// The nodes a selection shows: its core nodes and the direct members of its containers, at most five
// (the first ones in identity order go), and of those only the roots.
core_node_set selection_nodes(const GraphEditor::item_set& selection);
core_node_set root_nodes(const core_node_set& nodes);

// The scrolled area: double-buffered, scrolled by whole repaints. Its scroll range is the content's height
// as each layout finds it.
class AttributeEditorPanelSW final : public wxScrolled<wxPanel> {
public:
    explicit AttributeEditorPanelSW(wxWindow* parent);
    bool Layout() override;
    void DoScroll(int x, int y) override;
    bool laying_out() const { return laying_out_ != 0; }

    // Called when the scroll range changed (the page's own scroll bar draws it).
    std::function<void()> range_changed;

private:
    // The height the range should have: the content's, at least the visible height.
    int content_height();
    wxRecursionGuardFlag laying_out_ = 0;
};

class AttributeEditorPanel final : public wxPanel {
public:
    AttributeEditorPanel(wxWindow* parent, attribute_host_t* host);
    ~AttributeEditorPanel() override;

    attribute_host_t& host() const { return *host_; }

    void set_locked(bool locked) { locked_ = locked; }
    bool is_locked() const { return locked_; }
    void set_auto_expand(bool expand) { auto_expand_ = expand; }
    bool auto_expand() const { return auto_expand_; }

    // Shows the top-level sections of a selection's nodes (see root_nodes), each expanded as `expander` says.
    void rebuild(const core_node_set& selection, const std::shared_ptr<expander_t>& expander);
    NodePanel* add_node_section(wxWindow* parent, const iface::iptr<quorvel::api::i_plug1_t>& plug, int label_width,
                                const node_ptr& node, const wxColour& colour, int depth,
                                const std::shared_ptr<expander_t>& expander);
    void fill_section(NodePanel* section, const node_ptr& node, const wxColour& colour, int label_width, int depth,
                      const std::shared_ptr<expander_t>& expander);
    bool has_contents(const iface::iptr<iface::i_unknown_t>& node) const;
    void expand_section(NodePanel* section, bool show);
    std::optional<int> find_scroll_target(const core_node_set& selection) const;

    // A section or value control whose height changed asks for this: the content is laid out again once the
    // events under way are over, once for all that asked meanwhile, unless the page is being built or laid
    // out already, which lays it out whole when it is done.
    void content_height_changed();

    // What the handler does with each kind of event.
    void on_selection_changed();
    void on_node_changed(const node_ptr& node);
    void on_project_replaced();
    // After every command: the shown nodes that it took out of the project leave the page, also a locked
    // one (an edit there would reach nothing that a save keeps).
    void on_command_done();
    // An edge came or went: when it ends at a node shown here, the page is built again once the change's
    // events are over, so that no section stays for a node that no longer feeds its parent.
    void on_edge_changed(const iface::iptr<GraphEditor::i_edge_t>& edge);

    AttributeEditorPanelSW* scrolled_area() const { return area_; }
    OstrandWidgets::OstraScrollBar* scroll_bar() const { return scroll_bar_; }
    // Every window shown for a node: its sections and its value controls.
    std::vector<NodeCtrl*> windows_of(const node_ptr& node) const;
    std::size_t window_count() const { return node_windows_.size(); }
    // The top-level sections, top to bottom.
    std::vector<NodePanel*> sections() const;

    iface::iptr<iface::i_event_handler_t> event_handler;

private:
    void register_window(const node_ptr& node, NodeCtrl* window);
    int content_top(wxWindow* window) const;
    void build_sections(const core_node_set& roots, const std::shared_ptr<expander_t>& expander);
    // Lets go of the mouse that a window of the page holds, before the window goes.
    void end_mouse_gestures();
    // Whether the sections at each place are expanded.
    std::map<section_place, bool> expanded_sections() const;
    void rebuild_shown_selection();

    attribute_host_t* host_;
    AttributeEditorPanelSW* area_ = nullptr;
    OstrandWidgets::OstraScrollBar* scroll_bar_ = nullptr;
    std::multimap<node_ptr, NodeCtrl*, node_order> node_windows_;
    bool locked_ = false;
    bool auto_expand_ = true;
    // The nodes the page was last given to show (its top-level sections are worked out of them and the graph
    // at each build) with their expander, and whether a build is due for a connection changed since.
    core_node_set shown_selection_;
    std::shared_ptr<expander_t> shown_expander_;
    bool rebuild_pending_ = false;
    bool layout_due_ = false; // a layout of the content asked for by its windows, not run yet
    wxRecursionGuardFlag building_ = 0; // sections being made: their layouts wait for the page's own at the end
};

// The nine value interfaces, in the order the page tests them.
bool is_value_node(const iface::iptr<iface::i_unknown_t>& node);

} // namespace dorevezuvi
