// A page under test: an attribute page in a test frame over a project graph of the loaded core build,
// with a controller that passes every event on to the page as the application's controller does.
#pragma once

#include <stdexcept>
#include <string>
#include <typeinfo>

#include <boost/core/demangle.hpp>
#include <wx/frame.h>
#include <wx/sizer.h>

#include "app/application/gui_testing.h"
#include "app/attribute_editor/attribute_editor_panel.h"
#include "app/attribute_editor/node_panel.h"
#include "app/commands/commands_testing.h"

namespace dorevezuvi::testing {

struct page_host_t final : attribute_host_t {
    explicit page_host_t(host_t& commands) : commands(commands) {}
    command_host_t& controller() override { return commands; }
    void register_panel(wxWindow* panel) override { panels.insert(panel); }
    void unregister_panel(wxWindow* panel) override { panels.erase(panel); }
    wxPoint main_window_position() override { return wxPoint(0, 0); }
    host_t& commands;
    std::set<wxWindow*> panels;
};

struct page_fixture_t : graph_fixture_t {
    page_fixture_t()
    {
        page = new AttributeEditorPanel(frame.panel, &attributes);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(page, 1, wxEXPAND);
        frame.panel->SetSizer(sizer);
        frame.panel->Layout();
        host.handler.forward = [this](const iptr<iface::i_event_t>& event) {
            if (attributes.panels.count(page))
                page->event_handler->handle(event);
        };
    }
    ~page_fixture_t() { host.handler.forward = nullptr; }

    // Makes the items the controller's selection and announces it.
    void select(const std::vector<iptr<GraphEditor::i_node_t>>& nodes)
    {
        GraphEditor::item_set items;
        for (const auto& node : nodes)
            items.insert(iface::query<GraphEditor::i_item_t>(node));
        host.selected = items;
        page->event_handler->handle(iptr<iface::i_event_t>(
            static_cast<iface::i_event_t*>(new GraphEditor::selection_changed_event_t(items))));
    }
    // The first window of a node's windows that is a `Window`.
    template <class Window>
    Window* window_of(const iptr<api::i_node1_t>& node) const
    {
        for (NodeCtrl* window : page->windows_of(node))
            if (auto* found = dynamic_cast<Window*>(window))
                return found;
        return nullptr;
    }
    template <class Window>
    Window* window_of(const iptr<GraphEditor::i_node_t>& node) const
    {
        return window_of<Window>(core_of(node));
    }
    // The same, for a test that cannot go on without it: when the page shows no such window the test ends
    // with a failure that names the kind of window missing (the test runner reports the exception), where a
    // null pointer followed would end the test program and every test after it.
    template <class Window, class Node>
    Window& required_window_of(const Node& node) const
    {
        Window* found = window_of<Window>(node);
        if (!found)
            throw std::runtime_error("the page shows no " + boost::core::demangle(typeid(Window).name()) +
                                     " for the node");
        return *found;
    }
    // The core node connected to a plug of a graph node (a default source, say).
    static iptr<api::i_node1_t> source_of(const iptr<GraphEditor::i_node_t>& node, const std::string& plug)
    {
        const auto& connections = core_of(node)->find_plug(plug)->connections();
        return connections.empty() ? nullptr : *connections.begin();
    }

    page_host_t attributes{host}; // outlives the frame, whose page unregisters from it
    test_frame_t frame{wxSize(640, 800)};
    AttributeEditorPanel* page = nullptr;
};

} // namespace dorevezuvi::testing
