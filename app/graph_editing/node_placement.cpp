// Placing nodes clear of the nodes of a graph.
#include "app/graph_editing/node_placement.h"

#include <algorithm>
#include <queue>
#include <set>
#include <tuple>
#include <utility>

#include "app/GraphEditor/queries.h"
#include "app/commands/node_helpers.h"

namespace dorevezuvi {
namespace {

constexpr float vertical_cost = 4.0f;
// Places tried before giving up on the neighbourhood and going past all the others: each try reads every
// other node once, so a crowded graph of thousands still answers at once.
constexpr int most_tries = 1024;

bool empty(const box2f& box) { return !(box.max_x >= box.min_x && box.max_y >= box.min_y); }

// The offsets at which `moved` just clears `other` on each of its four sides. A test against the same
// sums (`meets`) finds them clear: no rounding puts them back inside.
struct sides_t {
    float right, left, above, below;
    sides_t(const box2f& moved, const box2f& other)
        : right(other.max_x + node_gap - moved.min_x), left(other.min_x - node_gap - moved.max_x),
          above(other.max_y + node_gap - moved.min_y), below(other.min_y - node_gap - moved.max_y)
    {
    }
    bool meets(const vector2f& at) const { return left < at[0] && at[0] < right && below < at[1] && at[1] < above; }
};

} // namespace

bool keeps_gap(const box2f& a, const box2f& b)
{
    // a gap short by no more than the rounding of the sums that placed the boxes counts as kept
    const float gap = node_gap - 1e-4f;
    return a.max_x + gap <= b.min_x || b.max_x + gap <= a.min_x || a.max_y + gap <= b.min_y || b.max_y + gap <= a.min_y;
}

vector2f clear_offset(const box2f& moved, const std::vector<box2f>& others, vector2f offset)
{
    if (empty(moved))
        return offset;
    std::vector<sides_t> sides;
    sides.reserve(others.size());
    box2f all;
    for (const box2f& other : others)
        if (!empty(other)) {
            sides.emplace_back(moved, other);
            all.extend(other);
        }
    const auto cost = [&](const vector2f& at) {
        const float dx = at[0] - offset[0], dy = vertical_cost * (at[1] - offset[1]);
        return dx * dx + dy * dy;
    };
    // nearest first; of two as near, the one further right, then further up, so that the answer does not
    // depend on the order of the graph's nodes
    struct candidate_t {
        float cost, x, y;
        bool operator>(const candidate_t& other) const
        {
            return std::tie(cost, other.x, other.y) > std::tie(other.cost, x, y);
        }
    };
    std::priority_queue<candidate_t, std::vector<candidate_t>, std::greater<candidate_t>> pending;
    std::set<std::pair<float, float>> seen;
    const auto offer = [&](float x, float y) {
        if (seen.emplace(x, y).second)
            pending.push(candidate_t{cost(vector2f{{x, y}}), x, y});
    };
    offer(offset[0], offset[1]);
    for (int tries = 0; !pending.empty() && tries < most_tries; ++tries) {
        const float x = pending.top().x, y = pending.top().y;
        pending.pop();
        const vector2f at{{x, y}};
        bool clear = true;
        for (const sides_t& other : sides)
            if (other.meets(at)) {
                clear = false;
                offer(other.right, y);
                offer(other.left, y);
                offer(x, other.above);
                offer(x, other.below);
            }
        if (clear)
            return at;
    }
    // past every other node, on the nearest side of them all
    const sides_t beyond(moved, all);
    vector2f best = offset;
    float best_cost = INFINITY;
    for (const vector2f& at : {vector2f{{beyond.right, offset[1]}}, vector2f{{beyond.left, offset[1]}},
                               vector2f{{offset[0], beyond.above}}, vector2f{{offset[0], beyond.below}}})
        if (cost(at) < best_cost) {
            best = at;
            best_cost = cost(at);
        }
    return best;
}

vector2f clear_of_other_nodes(const GraphEditor::item_set& items, const iface::iptr<GraphEditor::i_graph_t>& graph,
                              vector2f offset)
{
    if (!graph)
        return offset;
    std::vector<box2f> others;
    for (const auto& node : graph->nodes())
        if (auto shape = iface::query<GraphEditor::i_shape_t>(node);
            shape && !items.count(iface::query<GraphEditor::i_item_t>(node)))
            others.push_back(shape->bounds());
    return clear_offset(items_bounding_rect(items), others, offset);
}

void place_clear_of_other_nodes(const GraphEditor::item_set& items, const iface::iptr<GraphEditor::i_graph_t>& graph)
{
    GraphEditor::move_shapes_by(items, clear_of_other_nodes(items, graph, vector2f{{0.0f, 0.0f}}));
}

} // namespace dorevezuvi
