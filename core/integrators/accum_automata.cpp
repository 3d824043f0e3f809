// Compilation of light-path rules: one non-deterministic automaton of all rules, subset construction in
// which each deterministic state lists its rules in member order (which is rule order), removal of states
// from which no rule can complete, and packing into sorted transition runs.
#include "core/integrators/accum_automata.h"

#include <algorithm>
#include <iostream>
#include <map>
#include <stdexcept>

namespace quorvel {

namespace {

struct nfa_edge_t {
    int target;
    const lpe_symbol_set_t* set; // null: a lambda edge
};

struct nfa_state_t {
    std::vector<nfa_edge_t> edges;
    const std::int32_t* rule = nullptr;
};

class nfa_builder_t {
public:
    std::vector<nfa_state_t> states{1};

    int add_state()
    {
        states.emplace_back();
        return static_cast<int>(states.size()) - 1;
    }
    void add_edge(int from, int to, const lpe_symbol_set_t* set) { states[from].edges.push_back({to, set}); }

    // The fragment of `node` entered at `from`; returns its exit state.
    int build(const lpe_node_t& node, int from)
    {
        switch (node.kind) {
        case lpe_node_t::vertex: return build_vertex(node, from);
        case lpe_node_t::sequence:
            for (const auto& child : node.children)
                from = build(*child, from);
            return from;
        case lpe_node_t::alternative: {
            const int exit = add_state();
            for (const auto& child : node.children) {
                const int entry = add_state();
                add_edge(from, entry, nullptr);
                add_edge(build(*child, entry), exit, nullptr);
            }
            return exit;
        }
        case lpe_node_t::repeat: {
            const lpe_node_t& part = *node.children.front();
            for (int i = 0; i < node.min; ++i)
                from = build(part, from);
            if (node.max == -1) {
                const int loop = add_state();
                add_edge(from, loop, nullptr);
                add_edge(build(part, loop), loop, nullptr);
                return loop;
            }
            const int exit = add_state();
            for (int i = node.min; i < node.max; ++i) {
                add_edge(from, exit, nullptr);
                from = build(part, from);
            }
            add_edge(from, exit, nullptr);
            return exit;
        }
        }
        return from;
    }

private:
    int build_vertex(const lpe_node_t& node, int from)
    {
        for (const lpe_symbol_set_t& position : node.positions) {
            const int next = add_state();
            add_edge(from, next, &position);
            from = next;
        }
        int tail = add_state();
        add_edge(from, tail, nullptr);
        add_edge(tail, tail, &node.tail);
        if (node.has_required) {
            owned_sets_.push_back({false, {node.required}});
            const int after = add_state();
            add_edge(tail, after, &owned_sets_.back());
            add_edge(after, after, &node.tail);
            tail = after;
        }
        const int exit = add_state();
        add_edge(tail, exit, &stop_);
        return exit;
    }

    lpe_symbol_set_t stop_{false, {lpe_symbols().stop}};
    std::deque<lpe_symbol_set_t> owned_sets_;
};

using state_set_t = std::vector<int>;

void close_over_lambdas(const std::vector<nfa_state_t>& nfa, state_set_t& set)
{
    std::vector<char> seen(nfa.size(), 0);
    std::vector<int> stack(set.begin(), set.end());
    set.clear();
    while (!stack.empty()) {
        const int s = stack.back();
        stack.pop_back();
        if (seen[s])
            continue;
        seen[s] = 1;
        set.push_back(s);
        for (const nfa_edge_t& edge : nfa[s].edges)
            if (!edge.set && !seen[edge.target])
                stack.push_back(edge.target);
    }
    std::sort(set.begin(), set.end());
}

struct dfa_state_t {
    std::vector<AccumAutomata::transition_t> transitions;
    std::int32_t wildcard = -1;
    std::vector<const std::int32_t*> rules;
};

} // namespace

const std::int32_t* AccumAutomata::add_rule(const char* expression, std::int32_t output_index)
{
    lpe_parse_result_t parsed = lpe_parse(expression ? expression : "");
    if (!parsed.tree) {
        std::cerr << "[pathexp] Parse error" << parsed.error << " at char " << parsed.position << std::endl;
        return nullptr;
    }
    records_.push_back(output_index);
    const std::int32_t* record = &records_.back();
    pending_.push_back({std::move(parsed.tree), record});
    return record;
}

void AccumAutomata::compile()
{
    const std::vector<pending_rule_t> rules = std::move(pending_);
    pending_.clear();
    transitions_.clear();
    rules_.clear();
    states_.assign(1, state_t{0, 0, 0, 0, -1});

    nfa_builder_t builder;
    for (const pending_rule_t& rule : rules) {
        const int entry = builder.add_state();
        builder.add_edge(0, entry, nullptr);
        const int exit = builder.build(*rule.tree, entry);
        builder.states[exit].rule = rule.record;
    }
    const std::vector<nfa_state_t>& nfa = builder.states;

    // subset construction
    std::map<state_set_t, std::int32_t> ids;
    std::vector<state_set_t> sets;
    std::vector<dfa_state_t> dfa;
    auto id_of = [&](state_set_t set) -> std::int32_t {
        if (set.empty())
            return -1;
        close_over_lambdas(nfa, set);
        auto found = ids.find(set);
        if (found != ids.end())
            return found->second;
        if (sets.size() >= max_states_) {
            states_.assign(1, state_t{0, 0, 0, 0, -1});
            standard_targets_.assign(lpe_standard_symbol_count, -1);
            throw std::runtime_error("light-path expressions too complex to compile");
        }
        const auto id = static_cast<std::int32_t>(sets.size());
        ids.emplace(set, id);
        sets.push_back(std::move(set));
        return id;
    };
    id_of({0});
    std::vector<lpe_symbol_t> symbols;
    for (std::size_t d = 0; d < sets.size(); ++d) {
        const state_set_t members = sets[d]; // copied: id_of grows `sets`
        symbols.clear();
        state_set_t other;
        dfa_state_t state;
        for (int s : members) {
            if (nfa[s].rule)
                state.rules.push_back(nfa[s].rule);
            for (const nfa_edge_t& edge : nfa[s].edges) {
                if (!edge.set)
                    continue;
                symbols.insert(symbols.end(), edge.set->symbols.begin(), edge.set->symbols.end());
                if (edge.set->negated) {
                    symbols.push_back(lpe_symbols().stop);
                    other.push_back(edge.target);
                }
            }
        }
        std::sort(symbols.begin(), symbols.end());
        symbols.erase(std::unique(symbols.begin(), symbols.end()), symbols.end());
        std::sort(other.begin(), other.end());
        other.erase(std::unique(other.begin(), other.end()), other.end());
        state.wildcard = id_of(other);
        for (lpe_symbol_t symbol : symbols) {
            state_set_t targets;
            for (int s : members)
                for (const nfa_edge_t& edge : nfa[s].edges)
                    if (edge.set && edge.set->admits(symbol))
                        targets.push_back(edge.target);
            std::sort(targets.begin(), targets.end());
            targets.erase(std::unique(targets.begin(), targets.end()), targets.end());
            const std::int32_t target = id_of(targets);
            if (target != state.wildcard)
                state.transitions.push_back({symbol, target});
        }
        dfa.push_back(std::move(state));
    }

    // a state from which no rule can complete is the dead state: paths stop there at once
    std::vector<char> live(dfa.size(), 0);
    for (bool changed = true; changed;) {
        changed = false;
        for (std::size_t d = 0; d < dfa.size(); ++d) {
            if (live[d])
                continue;
            bool reaches = !dfa[d].rules.empty() || (dfa[d].wildcard >= 0 && live[dfa[d].wildcard]);
            for (const transition_t& t : dfa[d].transitions)
                reaches = reaches || (t.target >= 0 && live[t.target]);
            if (reaches)
                live[d] = changed = 1;
        }
    }
    std::vector<std::int32_t> renumbered(dfa.size(), -1);
    std::int32_t next = 0;
    for (std::size_t d = 0; d < dfa.size(); ++d)
        if (live[d] || d == 0)
            renumbered[d] = next++;
    auto map_target = [&](std::int32_t target) { return target < 0 ? -1 : renumbered[target]; };

    states_.clear();
    for (std::size_t d = 0; d < dfa.size(); ++d) {
        if (renumbered[d] < 0)
            continue;
        state_t packed;
        packed.first_transition = static_cast<std::uint32_t>(transitions_.size());
        packed.first_rule = static_cast<std::uint32_t>(rules_.size());
        packed.wildcard = map_target(dfa[d].wildcard);
        for (const transition_t& t : dfa[d].transitions) {
            const std::int32_t target = map_target(t.target);
            if (target != packed.wildcard)
                transitions_.push_back({t.symbol, target});
        }
        rules_.insert(rules_.end(), dfa[d].rules.begin(), dfa[d].rules.end());
        packed.transition_count = static_cast<std::uint32_t>(transitions_.size()) - packed.first_transition;
        packed.rule_count = static_cast<std::uint32_t>(dfa[d].rules.size());
        states_.push_back(packed);
    }
    standard_targets_.resize(states_.size() * lpe_standard_symbol_count);
    for (std::size_t state = 0; state < states_.size(); ++state)
        for (int n = 0; n < lpe_standard_symbol_count; ++n)
            standard_targets_[state * lpe_standard_symbol_count + static_cast<std::size_t>(n)] =
                search_transition(static_cast<std::int32_t>(state), lpe_standard_symbol(n));
}

std::int32_t AccumAutomata::output_count() const
{
    std::int32_t count = 0;
    for (std::int32_t index : records_)
        count = std::max(count, index + 1);
    return count;
}

} // namespace quorvel
