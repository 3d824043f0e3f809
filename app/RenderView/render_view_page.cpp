// A render view tab: its bindings to a renderer and an output, its reactions to the application's events,
// the frame path from the render thread to the canvas, the statistics line, the selection mask, the image
// copies and the placement of the image with its scroll bars.
#include <algorithm>
#include <cmath>

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/make_shared.hpp>
#include <wx/aui/auibook.h>
#include <wx/image.h>
#include <wx/toplevel.h>

#include "app/RenderView/render_view.h"
#include "app/application/app_manager.h"
#include "core/api/node.h"
#include "object_model/basic_unknown_map.h"
#include "widgets/ostra_scroll_bar.h"

namespace dorevezuvi {

namespace api = quorvel::api;

// Carries no pixels, only the news that a frame waits in `frames_`. `on_output_update` posts it
// from the render thread with `wxQueueEvent`, which may be called from a thread other than the
// GUI's, so the canvas takes the picture up on its own thread.
wxDEFINE_EVENT(EVT_RENDER_VIEW_FRAME, wxThreadEvent);

// The search starts at the parent, so a window that is itself top level gets the top-level window
// above it, or null when it has none. A null argument also gives null.
wxWindow* find_top_level_parent(wxWindow* window)
{
    for (wxWindow* up = window ? window->GetParent() : nullptr; up; up = up->GetParent())
        if (dynamic_cast<wxTopLevelWindow*>(up))
            return up;
    return nullptr;
}

namespace {

// One object can be held through different interface pointers whose addresses differ. Both sides
// are therefore reduced to their identity before the comparison; comparing the pointers directly
// could miss a match.
bool same_object(const iface::iptr<iface::i_unknown_t>& a, const iface::iptr<iface::i_unknown_t>& b)
{
    return iface::identity(a).get() == iface::identity(b).get();
}

// Shared by the frame conversion and `read_output_rgb8`, so that an 8-bit copy is made with the
// same gamma as the picture on the canvas. `read_output_image` takes its gamma from the caller
// instead.
constexpr float display_gamma = 1.0f / 2.2f;

} // namespace

// A null controller is accepted: the two bind calls then return at once and the tab starts as "No
// Output". The handlers and scroll bars are in place before the first binding, and the layout and
// label come after it because both read the bound output.
RenderViewPage::RenderViewPage(wxWindow* parent, app_manager_t* controller, int samples)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxCLIP_CHILDREN, "panel"), controller_(controller)
{
    m_canvas = new RenderViewGLCanvas(this, samples);
    // The grid fills row by row: canvas and vertical bar above, horizontal bar below, with the
    // last cell left empty. Only the first row and column grow, so the bars keep their 9 pixel
    // thickness and the canvas takes the rest.
    m_sizer = new wxFlexGridSizer(2, 2, 0, 0);
    m_hScrollBar = new OstraScrollBar(this, false, nullptr, false, wxID_ANY, wxDefaultPosition, wxSize(-1, 9), 0, "scrollBar");
    m_vScrollBar = new OstraScrollBar(this, true, nullptr, false, wxID_ANY, wxDefaultPosition, wxSize(9, -1), 0, "scrollBar");
    // Local time, because `status_text` subtracts this from the local clock. The first
    // `set_renderer` leaves it alone, since `release_renderer` returns early while no renderer is
    // bound.
    m_stats.start_time = boost::posix_time::microsec_clock::local_time();
    m_sizer->AddGrowableRow(0, 1);
    m_sizer->AddGrowableCol(0, 1);
    m_sizer->Add(m_canvas, 1, wxEXPAND, 0);
    m_sizer->Add(m_vScrollBar, 0, wxEXPAND | wxALL, 1);
    m_sizer->Add(m_hScrollBar, 0, wxEXPAND | wxALL, 1);
    SetSizer(m_sizer);
    SetBackgroundColour(wxColour(20, 20, 20));
    for (OstraScrollBar* bar : {m_hScrollBar, m_vScrollBar}) {
        bar->scroll_callback = [this](int offset) { on_scroll(offset); };
        bar->SetBackgroundColour(GetBackgroundColour());
        bar->set_colours(wxColour(100, 100, 100), wxColour(0, 0, 0));
    }
    Bind(wxEVT_SIZE, &RenderViewPage::on_size, this);
    Bind(wxEVT_SHOW, &RenderViewPage::on_show, this);
    bind_renderer();
    bind_default_output();
    update_layout();
    update_tab_label();
    m_canvas->Move(-1000, 0);
}

RenderViewPage::~RenderViewPage()
{
    // The callbacks go before any window: a removal waits for a delivery that is running, so none runs later.
    m_canvas->end_square_preview();
    if (m_output) {
        remove_callbacks(*m_output);
        m_output.reset();
    }
    // Cleared only after `remove_callbacks`, which needs the node to take its observer off.
    m_outputNode = nullptr;
    release_renderer();
}

// --- bindings

void RenderViewPage::release_renderer()
{
    if (!m_renderer)
        return;
    // `stats_lock_` must not be held here. The removal waits for a running delivery, and that
    // delivery may itself be waiting for the lock in `on_progress`, so holding it would deadlock.
    if (auto renderer = iface::query<api::i_renderer_t>(m_renderer); renderer && m_progressCallbackId != -1)
        renderer->remove_progress_callback(m_progressCallbackId);
    m_progressCallbackId = -1;
    m_renderer = nullptr;
    // the statistics were the renderer's: the status line shows no speed or time of a render that is gone
    std::lock_guard<std::mutex> hold(stats_lock_);
    m_stats = api::i_renderer_t::stats_t();
}

void RenderViewPage::bind_renderer()
{
    if (!controller_ || controller_->renderer_set().empty())
        return;
    set_renderer(iface::query<iface::i_unknown_t>(*controller_->renderer_set().begin()));
}

// Binding the renderer that is already bound changes nothing, which keeps its statistics and its
// callback. For another one the old callback goes first, so reports of two renderers never mix in
// `m_stats`. An object without the renderer interface is kept, but its callback id stays -1.
void RenderViewPage::set_renderer(const iface::iptr<iface::i_unknown_t>& renderer)
{
    if (m_renderer && same_object(renderer, m_renderer))
        return;
    release_renderer();
    m_renderer = renderer;
    if (auto core = iface::query<api::i_renderer_t>(m_renderer))
        m_progressCallbackId = core->add_progress_callback([this](const api::i_renderer_t::stats_t& stats) { on_progress(stats); });
    update_tab_label();
}

// Works on the record it is given but finds the observed node through `m_outputNode`, so it must
// run before that member is changed or cleared. Setting both ids to -1 makes a second call on the
// same record harmless.
void RenderViewPage::remove_callbacks(output_t& record)
{
    if (record.update_callback_id != -1 && record.output)
        record.output->remove_update_callback(record.update_callback_id);
    record.update_callback_id = -1;
    if (record.node_callback_id != -1)
        if (auto node = iface::query<api::i_node1_t>(m_outputNode))
            node->remove_observer(record.node_callback_id);
    record.node_callback_id = -1;
}

// Needs `m_output` with its output set. Both callbacks hold the record by shared pointer, so a
// frame being converted keeps its region and pixel buffer even when the page moves on to a new
// record. The record also holds the output that holds the callback, a cycle that
// `remove_callbacks` breaks.
void RenderViewPage::register_callbacks()
{
    const std::shared_ptr<output_t> record = m_output;
    record->update_callback_id = record->output->add_update_callback(
        [this, record](api::i_output_t::UpdateType, const boost::posix_time::ptime&) { on_output_update(record); });
    if (auto node = iface::query<api::i_node1_t>(m_outputNode))
        record->node_callback_id = node->add_observer([this, record] {
            const std::shared_ptr<output_t> kept = record; // the observer is removed while it runs
            on_node_updated(kept);
        });
}

// Fills the new record in `m_output` from the output `name` of `list`; callbacks only for an image.
void RenderViewPage::bind_record(const iface::iptr<api::i_output_list_t>& list, const std::string& name)
{
    if (!list)
        return;
    const auto outputs = list->get_outputs();
    auto found = outputs.find(name);
    // an output node's outputs carry their layout after its id: "direct" is shown as "direct(rgba)" or
    // "direct(rgb)", whichever it has
    for (const char* layout : {"(rgba)", "(rgb)"})
        if (found == outputs.end())
            found = outputs.find(name + layout);
    if (found == outputs.end())
        return;
    auto image = iface::query<api::i_output_image_t>(found->second);
    if (!image)
        return;
    // The fields are filled only once the region exists, so a failed binding leaves an empty
    // record and a set `image` implies a usable region.
    output_t& record = *m_output;
    const sml::int2 size = image->get_size();
    iface::iptr<api::i_output_image_region_t> region;
    try {
        // Covers the whole image at its own resolution: for an output of 640 by 360 it runs from
        // (0, 0) to (640, 360) and delivers 640 by 360 pixels.
        region = image->create_region(sml::int2{{0, 0}}, size, size);
    } catch (const std::exception& error) {
        if (controller_)
            controller_->log_line("Render view: the output \"" + name + "\" can't be shown: " + error.what());
        return;
    }
    if (!region)
        return;
    record.image = image;
    record.output = found->second;
    // Keeps the full name found in the list, so a request for "direct" may be stored as
    // "direct(rgba)". The tab shows this form and `on_node_updated` looks it up again.
    record.name = found->first;
    record.size = {size[0], size[1]};
    record.region = region;
    // Comes last because frames may arrive from the render thread as soon as the callback is
    // added, and `on_output_update` reads the region.
    register_callbacks();
}

// Takes the first output node, unless one of the nodes is also a renderer, which is then
// preferred. When that node offers no image the node stays bound with an empty record, which
// `tab_label` shows as "No Output".
void RenderViewPage::bind_default_output()
{
    if (!controller_ || controller_->output_list_set().empty())
        return;
    const auto nodes = controller_->output_list_set();
    m_outputNode = iface::query<iface::i_unknown_t>(*nodes.begin());
    for (const auto& node : nodes)
        if (iface::query<api::i_renderer_t>(node)) {
            m_outputNode = iface::query<iface::i_unknown_t>(node);
            break;
        }
    if (auto node = iface::query<api::i_node1_t>(m_outputNode))
        node->update(nullptr, false);
    const auto list = iface::query<api::i_output_list_t>(m_outputNode);
    m_output = std::make_shared<output_t>();
    if (!list)
        return;
    std::vector<std::string> images;
    for (const auto& entry : list->get_outputs())
        if (iface::query<api::i_output_image_t>(entry.second))
            images.push_back(entry.first);
    const std::string chosen = view_math::default_output_name(images);
    if (!chosen.empty())
        bind_record(list, chosen);
}

void RenderViewPage::set_output(const iface::iptr<iface::i_unknown_t>& node, const std::string& name)
{
    // A request for the current node and output name is ignored, which spares the picture a new
    // region and new callbacks. A missing record counts as an empty name.
    if (m_outputNode && same_object(node, m_outputNode) && name == (m_output ? m_output->name : std::string()))
        return;
    unbind_output();
    m_outputNode = node;
    m_output = std::make_shared<output_t>();
    bind_record(iface::query<api::i_output_list_t>(m_outputNode), name);
    // The mask takes its size from the output's region, so a change of output makes the finished
    // mask stale even when the selection stays the same.
    m_maskDirty = true;
    update_tab_label();
    update_layout();
    Refresh();
}

// The order matters: callbacks, then record, then node, since the removal still looks the node up.
// Without a bound output it only clears the node.
void RenderViewPage::unbind_output()
{
    if (m_output) {
        remove_callbacks(*m_output);
        m_output.reset();
    }
    m_outputNode = nullptr;
}

// A node update may replace its outputs or change their size, so the record is not patched but
// built anew under the same name. The old callbacks go first, while `m_outputNode` still leads to
// the observed node. The caller must hold `record` itself, because removing the observer can
// destroy the closure that owned it.
void RenderViewPage::on_node_updated(const std::shared_ptr<output_t>& record)
{
    m_maskDirty = true;
    remove_callbacks(*record);
    m_output = std::make_shared<output_t>();
    bind_record(iface::query<api::i_output_list_t>(m_outputNode), record->name);
    update_layout();
}

void RenderViewPage::on_file_opened()
{
    // The preview ends before the renderer is released, here as in the other handlers that let a
    // renderer go. The old bindings are then dropped completely before new ones are chosen from
    // the application's current sets.
    m_canvas->end_square_preview();
    release_renderer();
    unbind_output();
    bind_renderer();
    bind_default_output();
    update_layout();
    update_tab_label();
    m_maskDirty = true;
    Refresh();
}

void RenderViewPage::on_file_new()
{
    m_canvas->end_square_preview();
    release_renderer();
    unbind_output();
    update_layout();
    update_tab_label();
    m_maskDirty = true;
    Refresh();
}

// The renderer and the output node are tested separately: one object may be both, and then both
// bindings go. Removing an unrelated node leaves them as they are.
void RenderViewPage::on_node_removed(const iface::iptr<iface::i_unknown_t>& node)
{
    if (m_renderer && same_object(node, m_renderer)) {
        m_canvas->end_square_preview();
        release_renderer();
    }
    if (m_outputNode && same_object(node, m_outputNode)) {
        unbind_output();
        update_layout();
    }
    update_tab_label();
}

// Fills only the bindings that are missing, so adding a second renderer or output node does not
// switch a tab away from what it shows.
void RenderViewPage::on_node_added()
{
    if (!m_renderer)
        bind_renderer();
    if (!m_outputNode) {
        bind_default_output();
        update_layout();
    }
    update_tab_label();
}

void RenderViewPage::on_selection_changed()
{
    // Only marks the mask as stale; the work starts at the next request for it. Several selection
    // changes before that request therefore cost one mask.
    m_maskDirty = true;
    m_canvas->Refresh();
}

// --- labels

wxString RenderViewPage::tab_label() const
{
    wxString label;
    if (m_outputNode && m_output)
        label = wxString::FromUTF8(m_output->name);
    return label.empty() ? wxGetTranslation("No Output") : label;
}

void RenderViewPage::update_tab_label()
{
    auto* book = dynamic_cast<wxAuiNotebook*>(GetParent());
    if (!book)
        return;
    const int index = book->GetPageIndex(const_cast<RenderViewPage*>(this));
    const wxString label = tab_label();
    // the notebook lays its tabs out again for every text it is given
    if (index != wxNOT_FOUND && book->GetPageText(std::size_t(index)) != label)
        book->SetPageText(std::size_t(index), label);
}

// The name comes from the renderer's property map. Without a renderer, a map or a string under
// "name" the caption stays plain "Render View".
wxString RenderViewPage::caption() const
{
    wxString text = "Render View";
    if (auto map = iface::query<iface::i_unknown_map_t>(m_renderer)) {
        auto name = iface::query<iface::i_string_t>(map->get("name"));
        if (name)
            text += " (" + wxString::FromUTF8(name->str()) + ")";
    }
    return text;
}

// Expects the page inside a notebook that is itself a child of the view. Under other parents the
// result is null, which the layout and placement code treats as not fitted to the viewport.
RenderView* RenderViewPage::render_view() const
{
    return GetParent() ? dynamic_cast<RenderView*>(GetParent()->GetParent()) : nullptr;
}

std::array<int, 2> RenderViewPage::image_size() const
{
    if (!m_output || !m_output->image)
        return {0, 0};
    return {m_output->size[0], m_output->size[1]};
}

int RenderViewPage::pick(const wxPoint& point, api::screen_hit_t& hit) { return m_canvas->pick_at(point, hit) ? 1 : 0; }

wxPoint RenderViewPage::mouse_position() const { return m_canvas->ScreenToClient(wxGetMousePosition()); }

// --- frame path

void RenderViewPage::refresh_visibility() { visible_.store(IsShownOnScreen()); }

void RenderViewPage::on_output_update(const std::shared_ptr<output_t>& record)
{
    // Render thread: no toolkit or GL call here, only the conversion, the hand-over and one queued event,
    // posted with no lock of the core's output held (i_output_t::add_update_callback).
    if (!visible_.load() || !record || !record->region)
        return;
    const sml::int2 size = record->region->get_size();
    const int w = std::max(size[0], 0), h = std::max(size[1], 0);
    // One element holds one RGBA pixel of four bytes. A frame of 640 by 360 needs 230400 elements
    // with a row stride of 2560 bytes. Negative sizes were raised to 0, so they give an empty
    // frame and no call to the core.
    record->pixels.resize(std::size_t(w) * std::size_t(h));
    if (!record->pixels.empty())
        record->region->get_pixels(api::channel_uint8, api::layout_rgba, w * 4, record->pixels.data(), display_gamma);
    // The event is posted only when `publish` returns true. The queue takes ownership of the event
    // object.
    if (frames_.publish(record->pixels, w, h))
        wxQueueEvent(m_canvas, new wxThreadEvent(EVT_RENDER_VIEW_FRAME));
}

void RenderViewPage::on_progress(const api::i_renderer_t::stats_t& stats)
{
    std::lock_guard<std::mutex> hold(stats_lock_);
    m_stats = stats;
}

// Values shared with the progress callback are copied under the lock, while the elapsed time and
// the text are worked out after it is released, so a report is not held up by formatting. A start
// 2.5 seconds ago gives 2500000 microseconds.
wxString RenderViewPage::status_text() const
{
    view_math::status_values_t values;
    if (m_output && m_output->image) {
        values.has_image = true;
        values.width = m_output->size[0];
        values.height = m_output->size[1];
    }
    boost::posix_time::ptime start;
    {
        std::lock_guard<std::mutex> hold(stats_lock_);
        values.total_samples = m_stats.total_samples;
        // A special duration, such as not-a-date-time, has no meaningful count of microseconds, so
        // it is passed on as 0.
        values.last_pass_microseconds = m_stats.last_pass_duration.is_special() ? 0 : m_stats.last_pass_duration.total_microseconds();
        values.last_pass_samples = m_stats.last_pass_samples;
        start = m_stats.start_time;
    }
    // without a renderer nothing renders: no time counts, however long the tab has been open
    if (m_renderer && !start.is_special())
        values.elapsed_microseconds = (boost::posix_time::microsec_clock::local_time() - start).total_microseconds();
    return wxString::FromUTF8(view_math::status_text(values));
}

namespace {

// The rows of the mask made in one call to the core: one row of its tiles.
constexpr int mask_band_rows = 16;
// How long the mask is made at a time before the toolkit's events go on.
constexpr auto mask_step_budget = std::chrono::milliseconds(10);

// The materials among the selected items, each as the core's material interface.
std::vector<iface::iptr<iface::i_unknown_t>> selected_materials(app_manager_t* controller)
{
    std::vector<iface::iptr<iface::i_unknown_t>> materials;
    if (controller)
        for (const auto& item : controller->selection()) {
            iface::iptr<iface::i_unknown_t> material;
            // Asking each item for the material interface drops the other kinds of item and yields
            // pointers of one interface, so that two lists can be compared by address.
            if (item && item->query_interface(api::iids::i_material_t, material.slot()) && material)
                materials.push_back(material);
        }
    return materials;
}

// The result holds raw pointers and owns nothing: the vector it is made from must outlive its use.
// Being a set of addresses, it lets two selections be compared whatever their order.
api::selection_t as_selection(const std::vector<iface::iptr<iface::i_unknown_t>>& materials)
{
    api::selection_t selection;
    for (const auto& material : materials)
        selection.insert(material.get());
    return selection;
}

} // namespace

// Starts a new mask when the old one is stale, but does not wait for it. Until it is ready the
// previous mask is returned if it marks the same materials, for example after a resize, and null
// if the selection differs, so marks of a former selection are not shown.
const RenderViewPage::selection_mask_t* RenderViewPage::selection_mask()
{
    if (m_maskDirty)
        start_selection_mask();
    if (as_selection(m_mask.materials) != as_selection(selected_materials(controller_)))
        return nullptr;
    return &m_mask;
}

// Any unfinished mask is discarded and the work begins at row 0. The materials are stored with the
// mask, which records the selection it belongs to. Rows are made only with a selected material, an
// output region and a renderer that offers masks; otherwise a small blank mask is published
// immediately.
void RenderViewPage::start_selection_mask()
{
    m_maskDirty = false;
    m_maskMaking = selection_mask_t();
    m_maskMaking.materials = selected_materials(controller_);
    m_maskRowsMade = 0;
    auto masker = iface::query<api::i_selection_mask_t>(m_renderer);
    if (!m_maskMaking.materials.empty() && m_output && m_output->region && masker) {
        const sml::int2 size = m_output->region->get_size();
        m_maskMaking.width = std::max(size[0], 0);
        m_maskMaking.height = std::max(size[1], 0);
    }
    if (m_maskMaking.width == 0 || m_maskMaking.height == 0) {
        // nothing to mark: a mask of a few pixels that marks nothing, at once
        m_maskMaking.width = m_maskMaking.height = 32;
        m_maskRowsMade = m_maskMaking.height;
    }
    // The zeros matter for the blank mask, which gets no rows from the core, and for rows left
    // unmade when the renderer goes away midway.
    m_maskMaking.bytes.assign(std::size_t(m_maskMaking.width) * std::size_t(m_maskMaking.height), 0);
    if (m_maskRowsMade == m_maskMaking.height) {
        // All rows already count as made, so this call only publishes the blank mask and gives it
        // a version.
        make_mask_rows(std::chrono::steady_clock::duration::zero());
        return;
    }
    // At most one step is queued. If the mask is restarted while a step waits, that step simply
    // carries on with the new mask.
    if (!m_maskStepQueued) {
        m_maskStepQueued = true;
        CallAfter(&RenderViewPage::make_mask_step);
    }
}

// Returns true once the mask is published and false when the budget ran out first. The clock is
// read after a band, so even a tiny budget makes progress. If the renderer no longer offers masks,
// the remaining rows stay 0 and the mask is published as it is.
bool RenderViewPage::make_mask_rows(std::chrono::steady_clock::duration budget)
{
    const bool timed = budget != std::chrono::steady_clock::duration::max();
    // The largest duration means no limit. It is handled apart because adding it to the current
    // time would overflow.
    const auto until = timed ? std::chrono::steady_clock::now() + budget : std::chrono::steady_clock::time_point::max();
    const int w = m_maskMaking.width, h = m_maskMaking.height;
    auto masker = iface::query<api::i_selection_mask_t>(m_renderer);
    const api::selection_t materials = as_selection(m_maskMaking.materials);
    while (m_maskRowsMade < h && masker) {
        // With 100 rows the bands start at 0, 16, 32 and so on, and the last one covers 96 to 100.
        // Its bytes go to offset top times width, for example 20480 for row 32 of a mask 640 wide.
        const int top = m_maskRowsMade, bottom = std::min(top + mask_band_rows, h);
        masker->get_selection_mask(materials, sml::int2{{0, top}}, sml::int2{{w, bottom}}, sml::int2{{w, bottom - top}}, w,
                                   m_maskMaking.bytes.data() + std::size_t(top) * std::size_t(w));
        m_maskRowsMade = bottom;
        if (timed && std::chrono::steady_clock::now() >= until)
            break;
    }
    if (m_maskRowsMade < h && masker)
        return false;
    m_mask = std::move(m_maskMaking);
    // The version rises with every published mask, so a user of the mask can tell a new one from
    // one it has already seen, even at the same size.
    m_mask.version = ++m_maskVersions;
    m_maskMaking = selection_mask_t();
    m_maskRowsMade = 0;
    return true;
}

// One turn of the work in the GUI thread. Queuing itself again, rather than looping, lets waiting
// input and paint events run between steps. The canvas is redrawn only when the mask is complete.
void RenderViewPage::make_mask_step()
{
    m_maskStepQueued = false;
    // The mask may have been completed by `finish_selection_mask` after this step was queued. The
    // work area is then empty, with 0 rows of 0, and there is nothing left to do.
    if (m_maskRowsMade >= m_maskMaking.height)
        return;
    if (make_mask_rows(mask_step_budget)) {
        m_canvas->Refresh(false);
        return;
    }
    m_maskStepQueued = true;
    CallAfter(&RenderViewPage::make_mask_step);
}

// For callers that need the mask complete at once: it makes the remaining rows without a time
// limit and blocks the GUI thread meanwhile. Rows made by earlier steps are kept.
void RenderViewPage::finish_selection_mask()
{
    if (m_maskDirty)
        start_selection_mask();
    if (m_maskRowsMade < m_maskMaking.height)
        make_mask_rows(std::chrono::steady_clock::duration::max());
}

bool RenderViewPage::read_output_rgb8(wxImage& image)
{
    if (!m_output || !m_output->image)
        return false;
    auto source = iface::query<api::i_output_image_t>(m_output->output);
    if (!source)
        return false;
    // The size is asked anew and a separate region is made for the copy, so the record's region
    // and pixel buffer, which the render thread uses, are not touched.
    const sml::int2 size = source->get_size();
    iface::iptr<api::i_output_image_region_t> region;
    try {
        region = source->create_region(sml::int2{{0, 0}}, size, size);
    } catch (const std::exception&) {
        return false;
    }
    if (!region || size[0] <= 0 || size[1] <= 0)
        return false;
    // The memory is left uncleared because the next call writes every pixel. `wxImage` stores
    // packed RGB, hence the stride of three bytes per pixel: 5760 for a width of 1920.
    image.Create(size[0], size[1], false);
    region->get_pixels(api::channel_uint8, api::layout_rgb, size[0] * 3, image.GetData(), display_gamma);
    return true;
}

namespace {

template <class View>
void copy_clamped(const std::vector<float>& values, int channels, const float lower[4], const float upper[4], View view)
{
    auto* out = reinterpret_cast<float*>(&view(0, 0));
    for (std::size_t i = 0; i < values.size(); ++i) {
        const int c = int(i % std::size_t(channels));
        out[i] = std::min(std::max(values[i], lower[c]), upper[c]);
    }
}

} // namespace

// Copies the output as floats in its own pixel layout and limits each channel to its range.
// `lower` and `upper` need an entry for each channel present, up to four. False means that no
// picture could be read; for a layout other than RGBA, RGB or gray it returns true and leaves
// `out` as it was.
bool RenderViewPage::read_output_image(boost::shared_ptr<any_image>& out, const float lower[4], const float upper[4], float gamma)
{
    if (!m_output || !m_output->image)
        return false;
    auto source = iface::query<api::i_output_image_t>(m_output->output);
    if (!source)
        return false;
    const sml::int2 size = source->get_size();
    iface::iptr<api::i_output_image_region_t> region;
    try {
        region = source->create_region(sml::int2{{0, 0}}, size, size);
    } catch (const std::exception&) {
        return false;
    }
    if (!region || size[0] <= 0 || size[1] <= 0)
        return false;
    const int w = size[0], h = size[1];
    const int layout = source->get_pixel_layout();
    const int channels = layout == api::layout_rgba ? 4 : layout == api::layout_rgb ? 3 : layout == api::layout_gray ? 1 : 0;
    if (channels == 0)
        return true;
    std::vector<float> values(std::size_t(w) * std::size_t(h) * std::size_t(channels));
    // The stride is in bytes, four for each float: an RGB row of 1920 pixels takes 23040.
    region->get_pixels(api::channel_float32, layout, w * channels * 4, values.data(), gamma);
    if (channels == 4) {
        boost::gil::rgba32f_image_t image(w, h);
        copy_clamped(values, 4, lower, upper, boost::gil::view(image));
        out = boost::make_shared<any_image>(std::move(image));
    } else if (channels == 3) {
        boost::gil::rgb32f_image_t image(w, h);
        copy_clamped(values, 3, lower, upper, boost::gil::view(image));
        out = boost::make_shared<any_image>(std::move(image));
    } else {
        boost::gil::gray32f_image_t image(w, h);
        copy_clamped(values, 1, lower, upper, boost::gil::view(image));
        out = boost::make_shared<any_image>(std::move(image));
    }
    return true;
}

// --- placement

view_math::placement_t RenderViewPage::placement() const
{
    view_math::placement_t p;
    const RenderView* view = render_view();
    p.fit = view && view->is_fit_viewport();
    const auto size = image_size();
    p.image_width = size[0];
    p.image_height = size[1];
    const wxSize client = m_canvas->GetClientSize();
    p.canvas_width = client.x;
    p.canvas_height = client.y;
    p.margin = m_margin;
    const auto bar = [](const OstraScrollBar* scroll) {
        view_math::scroll_bar_t b;
        b.shown = scroll->IsShown();
        b.offset = scroll->geometry().content_offset();
        b.range = scroll->geometry().range;
        return b;
    };
    p.horizontal = bar(m_hScrollBar);
    p.vertical = bar(m_vScrollBar);
    return p;
}

// Decides which scroll bars are shown and sets their ranges. It has to run after a change of
// output, image size or page size, and it also renews the visibility flag on every path, including
// the early returns.
void RenderViewPage::update_layout()
{
    refresh_visibility();
    if (!m_outputNode) {
        // "No Output": no picture to scroll, also none of the last one's extent (after New or its node's
        // removal). A bound output between images keeps its bars, so that a re-render does not flicker.
        for (OstraScrollBar* bar : {m_hScrollBar, m_vScrollBar}) {
            bar->set_scroll(0, 0);
            m_sizer->Show(bar, false);
        }
        Layout();
        return;
    }
    if (!m_output || !m_output->image)
        return;
    const RenderView* view = render_view();
    const bool fit = view && view->is_fit_viewport();
    const auto size = image_size();
    Layout();
    // The page's own area is measured, not the canvas's: the canvas shrinks when a bar appears,
    // and a decision based on it would depend on the bars already shown.
    const wxSize visible = GetClientSize();
    const auto layout = view_math::scroll_layout(fit, size[0], size[1], visible.x, visible.y, m_margin);
    m_sizer->Show(m_hScrollBar, layout.horizontal);
    if (layout.horizontal)
        m_hScrollBar->set_scroll(layout.horizontal_position, layout.horizontal_range);
    m_sizer->Show(m_vScrollBar, layout.vertical);
    if (layout.vertical)
        m_vScrollBar->set_scroll(layout.vertical_position, layout.vertical_range);
    // Showing or hiding a bar in the sizer moves nothing by itself; this second pass gives the
    // canvas the space that is left.
    Layout();
}

void RenderViewPage::on_size(wxSizeEvent& event)
{
    update_layout();
    event.Skip();
}

void RenderViewPage::on_show(wxShowEvent& event)
{
    if (event.IsShown())
        update_layout();
    else
        refresh_visibility();
    event.Skip();
}

// The offset passed in is not needed: `placement` reads the position from the bars when it is next
// asked.
void RenderViewPage::on_scroll(int) { m_canvas->Refresh(); }

view_math::rect_t RenderViewPage::image_rect() const { return view_math::image_rect(placement()); }

// Uses the same placement as `image_rect`, so a point under the mouse is mapped with the scroll
// offsets and fit setting that position the picture.
view_math::point_t RenderViewPage::window_to_image(view_math::point_t point) const
{
    return view_math::window_to_image(placement(), point);
}

} // namespace dorevezuvi
