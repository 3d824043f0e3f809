// Compilation of light-path rules: one non-deterministic automaton of all rules, subset construction in
// which each deterministic state lists its rules in member order (which is rule order), removal of states
// from which no rule can complete, and packing into sorted transition runs. Every step draws on one budget
// of states and work, checked as the automaton grows, so that a hostile rule set is refused at once.
#include "core/integrators/accum_automata.h"

#include <algorithm>
#include <iostream>
#include <unordered_map>

namespace quorvel {

namespace {

// Counts the construction's work and refuses the rule set once it passes the limit.
class work_meter_t {
public:
    explicit work_meter_t(std::uint64_t limit) : limit_(limit) {}
    // Reaching the limit exactly is allowed. The units are counted before the test, so after a
    // refusal done() is above the limit.
    void add(std::uint64_t units)
    {
        done_ += units;
        if (done_ > limit_)
            throw lpe_too_complex_error();
    }
    std::uint64_t done() const { return done_; }

private:
    std::uint64_t limit_;
    std::uint64_t done_ = 0;
};

// What sorting n items costs, in the same units.
std::uint64_t sort_work(std::size_t n)
{
    // log is the number of bits in n, at least 1: n = 8 gives 4 and a cost of 32, n = 5 gives 3
    // and a cost of 15, and n = 0 costs nothing.
    std::uint64_t log = 1;
    while ((std::size_t(1) << log) <= n)
        ++log;
    return static_cast<std::uint64_t>(n) * log;
}

// The set is not owned. It lies in an expression tree or in the builder, both of which must
// outlive the edges.
struct nfa_edge_t {
    int target;
    const lpe_symbol_set_t* set; // null: a lambda edge
};

struct nfa_state_t {
    std::vector<nfa_edge_t> edges;
    // Set only on the exit state of a rule's fragment; it points at the record holding the output
    // index.
    const std::int32_t* rule = nullptr;
};

class nfa_builder_t {
public:
    explicit nfa_builder_t(work_meter_t& meter) : meter_(meter) {}

    // State 0 exists from the start and is the common entry of all rules. States are referred to
    // by index because growing the vector may move them.
    std::vector<nfa_state_t> states{1};

    // a state is an allocation of its own, which costs as much as a few dozen symbols visited
    int add_state()
    {
        meter_.add(16);
        states.emplace_back();
        return static_cast<int>(states.size()) - 1;
    }
    void add_edge(int from, int to, const lpe_symbol_set_t* set)
    {
        meter_.add(4 + (set ? set->symbols.size() : 0));
        states[from].edges.push_back({to, set});
    }

    // The fragment of `node` entered at `from`; returns its exit state.
    int build(const lpe_node_t& node, int from)
    {
        switch (node.kind) {
        case lpe_node_t::vertex: return build_vertex(node, from);
        case lpe_node_t::sequence:
            // The exit of one child is the entry of the next; a sequence without children returns
            // its entry unchanged.
            for (const auto& child : node.children)
                from = build(*child, from);
            return from;
        // Each child runs from an entry of its own to one shared exit. The entry keeps the edges
        // of one child apart from those of its siblings and of whatever else leaves from.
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
            // The mandatory copies are chained first. For a part repeated 2 to 4 times, two copies
            // come here and two more below, each of those preceded by a lambda edge to the exit,
            // so a path can leave after 2, 3 or 4.
            for (int i = 0; i < node.min; ++i)
                from = build(part, from);
            // A max of -1 means no upper bound. The body returns to a fresh loop state, which is
            // also the exit; looping back to from itself would reopen the other edges that leave
            // it. A body that can match nothing makes a lambda cycle, which the marks in closure_t
            // stop.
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
            // Leaves after the last optional copy; when min equals max this is the only edge to
            // the exit.
            add_edge(from, exit, nullptr);
            return exit;
        }
        }
        return from;
    }

private:
    // A vertex is its positions in order, then any number of tail symbols, then the stop symbol.
    // With positions A and B, tail T and required R, it accepts A B T* R T* stop.
    int build_vertex(const lpe_node_t& node, int from)
    {
        for (const lpe_symbol_set_t& position : node.positions) {
            const int next = add_state();
            add_edge(from, next, &position);
            from = next;
        }
        // The self-loop needs a state of its own: without positions, from belongs to the caller,
        // and a loop on it would affect other fragments that start there.
        int tail = add_state();
        add_edge(from, tail, nullptr);
        add_edge(tail, tail, &node.tail);
        if (node.has_required) {
            // Edges keep the address of the set, so owned_sets_ is a deque, whose elements stay in
            // place when more are added at the end.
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

    work_meter_t& meter_;
    lpe_symbol_set_t stop_{false, {lpe_symbols().stop}};
    std::deque<lpe_symbol_set_t> owned_sets_;
};

using state_set_t = std::vector<int>;

// The result depends on the order of the members, so equal sets hash alike only because
// closure_t::close has sorted them.
struct state_set_hash_t {
    std::size_t operator()(const state_set_t& set) const noexcept
    {
        std::uint64_t h = 0xcbf29ce484222325ull;
        for (int s : set)
            h = (h ^ static_cast<std::uint32_t>(s)) * 0x100000001b3ull;
        return static_cast<std::size_t>(h);
    }
};

// Lambda closures over one mark array, reused: a closure costs what it visits, not the automaton's size.
class closure_t {
public:
    // The marks are sized here, so the automaton must have all its states before this object is
    // built.
    closure_t(const std::vector<nfa_state_t>& nfa, work_meter_t& meter)
        : nfa_(nfa), meter_(meter), marks_(nfa.size(), 0)
    {
    }

    // Replaces `set` by its closure, sorted.
    void close(state_set_t& set)
    {
        // A new generation makes all earlier marks stale without clearing the array. Marks begin
        // at 0 and the first generation is 1, so no state starts out as visited.
        ++generation_;
        stack_.assign(set.begin(), set.end());
        set.clear();
        while (!stack_.empty()) {
            const int s = stack_.back();
            stack_.pop_back();
            // A state can be on the stack twice, pushed by two others or listed twice in the
            // input; this test drops the repeat, so the result has no duplicates.
            if (marks_[s] == generation_)
                continue;
            marks_[s] = generation_;
            set.push_back(s);
            meter_.add(1 + nfa_[s].edges.size());
            for (const nfa_edge_t& edge : nfa_[s].edges)
                if (!edge.set && marks_[edge.target] != generation_)
                    stack_.push_back(edge.target);
        }
        meter_.add(sort_work(set.size()));
        // Sorting gives each set one form, which the lookup in build_automaton needs, and puts the
        // members in the order in which their rules were added.
        std::sort(set.begin(), set.end());
    }

private:
    const std::vector<nfa_state_t>& nfa_;
    work_meter_t& meter_;
    std::vector<std::uint32_t> marks_;
    std::uint32_t generation_ = 0;
    std::vector<int> stack_;
};

// transitions holds only symbols whose target differs from wildcard. A target of -1 is kept there
// when wildcard is a real state, since the symbol must then lead nowhere.
struct dfa_state_t {
    std::vector<AccumAutomata::transition_t> transitions;
    std::int32_t wildcard = -1;
    std::vector<const std::int32_t*> rules;
};

struct packed_automaton_t {
    std::vector<AccumAutomata::transition_t> transitions;
    std::vector<const std::int32_t*> rules;
    std::vector<AccumAutomata::state_t> states;
};

// The packed automaton of `rules` (expression tree, rule record) in their order.
packed_automaton_t build_automaton(const std::vector<std::pair<const lpe_node_t*, const std::int32_t*>>& rules,
                                   std::size_t max_states, work_meter_t& meter)
{
    nfa_builder_t builder(meter);
    // Each rule's states are numbered after those of the rule before, so ascending state numbers
    // mean rule order, on which discard rules depend. The separate entry gives even an empty
    // expression an exit of its own, so no record overwrites another.
    for (const auto& [tree, record] : rules) {
        const int entry = builder.add_state();
        builder.add_edge(0, entry, nullptr);
        const int exit = builder.build(*tree, entry);
        builder.states[exit].rule = record;
    }
    const std::vector<nfa_state_t>& nfa = builder.states;
    closure_t closure(nfa, meter);

    // subset construction; the map's keys never move, so `sets` points at them
    std::unordered_map<state_set_t, std::int32_t, state_set_hash_t> ids;
    std::vector<const state_set_t*> sets;
    std::vector<dfa_state_t> dfa;
    const auto id_of = [&](state_set_t& set) -> std::int32_t {
        // No target at all is the dead state, which takes no number and no place in sets.
        if (set.empty())
            return -1;
        closure.close(set);
        meter.add(set.size());
        const auto found = ids.find(set);
        if (found != ids.end())
            return found->second;
        // Tested after the lookup, so a full table still finds existing sets; only a new one is
        // refused.
        if (sets.size() >= max_states)
            throw lpe_too_complex_error();
        const auto id = static_cast<std::int32_t>(sets.size());
        // The set is moved into the map, so callers clear their vector before filling it again.
        sets.push_back(&ids.emplace(std::move(set), id).first->first);
        return id;
    };
    struct labelled_target_t {
        lpe_symbol_t symbol;
        int target;
    };
    std::vector<labelled_target_t> listed;     // targets of the sets that list their symbols
    std::vector<const nfa_edge_t*> negated;    // edges whose sets admit all but what they list
    std::vector<lpe_symbol_t> symbols;         // the symbols that get a transition of their own
    state_set_t other, targets;
    state_set_t start{0};
    // The start set gets number 0, so paths begin in state 0 of the finished automaton.
    id_of(start);
    // sets doubles as the work list: id_of appends to it during the loop, which ends when no new
    // set turns up. dfa[d] always belongs to sets[d].
    for (std::size_t d = 0; d < sets.size(); ++d) {
        const state_set_t& members = *sets[d];
        listed.clear();
        negated.clear();
        symbols.clear();
        other.clear();
        dfa_state_t state;
        for (int s : members) {
            if (nfa[s].rule)
                state.rules.push_back(nfa[s].rule);
            for (const nfa_edge_t& edge : nfa[s].edges) {
                // Lambda edges were already followed when the set was closed.
                if (!edge.set)
                    continue;
                meter.add(1 + edge.set->symbols.size());
                // A symbol that no edge names is admitted by every negated set, so other collects
                // the wildcard's targets. Named symbols need a check of their own: with "not A" to
                // 1 and B to 2, the wildcard goes to {1}, B to {1, 2}, and A and stop to the dead
                // state.
                if (edge.set->negated) {
                    negated.push_back(&edge);
                    other.push_back(edge.target);
                    symbols.insert(symbols.end(), edge.set->symbols.begin(), edge.set->symbols.end());
                    // a negated set never admits the stop symbol: it needs its own transition
                    symbols.push_back(lpe_symbols().stop);
                } else {
                    for (lpe_symbol_t symbol : edge.set->symbols) {
                        listed.push_back({symbol, edge.target});
                        symbols.push_back(symbol);
                    }
                }
            }
        }
        meter.add(sort_work(listed.size()) + sort_work(symbols.size()));
        std::sort(listed.begin(), listed.end(),
                  [](const labelled_target_t& a, const labelled_target_t& b) { return a.symbol < b.symbol; });
        // listed and symbols are now in the same order, so next_listed can pass over listed once
        // for all symbols. The order also carries into the transitions, which search_transition
        // halves.
        std::sort(symbols.begin(), symbols.end());
        symbols.erase(std::unique(symbols.begin(), symbols.end()), symbols.end());
        // Needed before the loop, which leaves out transitions that agree with the wildcard.
        state.wildcard = id_of(other);
        std::size_t next_listed = 0;
        for (lpe_symbol_t symbol : symbols) {
            targets.clear();
            while (next_listed < listed.size() && listed[next_listed].symbol < symbol)
                ++next_listed;
            while (next_listed < listed.size() && listed[next_listed].symbol == symbol)
                targets.push_back(listed[next_listed++].target);
            for (const nfa_edge_t* edge : negated) {
                meter.add(1 + edge->set->symbols.size());
                if (edge->set->admits(symbol))
                    targets.push_back(edge->target);
            }
            const std::int32_t target = id_of(targets);
            if (target != state.wildcard)
                state.transitions.push_back({symbol, target});
        }
        dfa.push_back(std::move(state));
    }

    // a state from which no rule can complete is the dead state: paths stop there at once. Liveness runs
    // backwards from the states that complete rules, over each state's sources.
    std::vector<std::uint32_t> source_start(dfa.size() + 1, 0);
    for (const dfa_state_t& state : dfa) {
        meter.add(1 + state.transitions.size());
        for (const AccumAutomata::transition_t& t : state.transitions)
            if (t.target >= 0)
                ++source_start[static_cast<std::size_t>(t.target) + 1];
        if (state.wildcard >= 0)
            ++source_start[static_cast<std::size_t>(state.wildcard) + 1];
    }
    // Running sums turn the counts of incoming edges into ranges: the sources of state d lie from
    // source_start[d] up to source_start[d + 1]. Incoming counts of 2, 0 and 1 give 0, 2, 2, 3.
    for (std::size_t d = 0; d < dfa.size(); ++d)
        source_start[d + 1] += source_start[d];
    std::vector<std::int32_t> sources(source_start.back());
    {
        // A copy serves as the write positions, because the backward walk still needs source_start
        // unchanged.
        std::vector<std::uint32_t> fill(source_start.begin(), source_start.end() - 1);
        for (std::size_t d = 0; d < dfa.size(); ++d) {
            for (const AccumAutomata::transition_t& t : dfa[d].transitions)
                if (t.target >= 0)
                    sources[fill[static_cast<std::size_t>(t.target)]++] = static_cast<std::int32_t>(d);
            if (dfa[d].wildcard >= 0)
                sources[fill[static_cast<std::size_t>(dfa[d].wildcard)]++] = static_cast<std::int32_t>(d);
        }
    }
    // Seeded with the states that complete rules. A state is marked when it is pushed, so it is
    // pushed once, even if it appears several times among the sources.
    std::vector<char> live(dfa.size(), 0);
    std::vector<std::int32_t> pending;
    for (std::size_t d = 0; d < dfa.size(); ++d)
        if (!dfa[d].rules.empty()) {
            live[d] = 1;
            pending.push_back(static_cast<std::int32_t>(d));
        }
    while (!pending.empty()) {
        const auto d = static_cast<std::size_t>(pending.back());
        pending.pop_back();
        for (std::uint32_t i = source_start[d]; i < source_start[d + 1]; ++i)
            if (!live[static_cast<std::size_t>(sources[i])]) {
                live[static_cast<std::size_t>(sources[i])] = 1;
                pending.push_back(sources[i]);
            }
    }
    // Live states get consecutive numbers in their old order and the rest keep -1. State 0 is kept
    // even when no rule can complete, because paths start there. With state 2 of four dead, the
    // numbers are 0, 1, -1, 2.
    std::vector<std::int32_t> renumbered(dfa.size(), -1);
    std::int32_t next = 0;
    for (std::size_t d = 0; d < dfa.size(); ++d)
        if (live[d] || d == 0)
            renumbered[d] = next++;
    const auto map_target = [&](std::int32_t target) { return target < 0 ? -1 : renumbered[target]; };

    packed_automaton_t packed;
    for (std::size_t d = 0; d < dfa.size(); ++d) {
        if (renumbered[d] < 0)
            continue;
        AccumAutomata::state_t state;
        state.first_transition = static_cast<std::uint32_t>(packed.transitions.size());
        state.first_rule = static_cast<std::uint32_t>(packed.rules.size());
        state.wildcard = map_target(dfa[d].wildcard);
        for (const AccumAutomata::transition_t& t : dfa[d].transitions) {
            const std::int32_t target = map_target(t.target);
            // Tested again because renumbering can make targets equal: a transition to a state
            // that was dropped becomes -1 and is redundant if the wildcard is -1 too.
            if (target != state.wildcard)
                packed.transitions.push_back({t.symbol, target});
        }
        packed.rules.insert(packed.rules.end(), dfa[d].rules.begin(), dfa[d].rules.end());
        state.transition_count = static_cast<std::uint32_t>(packed.transitions.size()) - state.first_transition;
        state.rule_count = static_cast<std::uint32_t>(dfa[d].rules.size());
        packed.states.push_back(state);
    }
    return packed;
}

} // namespace

const std::int32_t* AccumAutomata::add_rule(const char* expression, std::int32_t output_index)
{
    // A null expression is parsed as an empty one.
    lpe_parse_result_t parsed = lpe_parse(expression ? expression : "");
    if (!parsed.tree) {
        std::cerr << lpe_parse_error_line(parsed) << std::endl;
        return nullptr;
    }
    // The record is added only after a successful parse, so rejected expressions do not count in
    // output_count. Records outlive compile, which drops just the trees, because the compiled
    // rules point at them.
    records_.push_back(output_index);
    const std::int32_t* record = &records_.back();
    pending_.push_back({std::move(parsed.tree), record});
    return record;
}

void AccumAutomata::clear_automaton()
{
    transitions_.clear();
    rules_.clear();
    // One state without transitions or rules and with a dead wildcard, matched by one row of -1
    // below, so both ways of looking up a symbol give -1 from state 0.
    states_.assign(1, state_t{0, 0, 0, 0, -1});
    standard_targets_.assign(lpe_standard_symbol_count, -1);
}

void AccumAutomata::compile()
{
    // The local vector owns the trees whose symbol sets the edges point at, so it must live until
    // build_automaton returns. Each compilation replaces the automaton: rules from an earlier one
    // are not carried over.
    const std::vector<pending_rule_t> rules = std::move(pending_);
    pending_.clear();
    // Done before building, so that a refused rule set leaves a usable automaton without rules.
    clear_automaton();
    std::vector<std::pair<const lpe_node_t*, const std::int32_t*>> trees;
    for (const pending_rule_t& rule : rules)
        trees.emplace_back(rule.tree.get(), rule.record);
    work_meter_t meter(max_work_);
    packed_automaton_t packed;
    try {
        packed = build_automaton(trees, max_states_, meter);
    } catch (const lpe_too_complex_error&) {
        // The meter is local, so its count is saved before the exception goes on.
        work_ = meter.done();
        throw;
    }
    work_ = meter.done();
    transitions_ = std::move(packed.transitions);
    rules_ = std::move(packed.rules);
    states_ = std::move(packed.states);
    // One row per state. The rows are filled by search_transition, which reads transitions_ and
    // states_, so those must be in place first.
    standard_targets_.resize(states_.size() * lpe_standard_symbol_count);
    for (std::size_t state = 0; state < states_.size(); ++state) {
        for (int n = 0; n < lpe_standard_symbol_count; ++n)
            standard_targets_[state * lpe_standard_symbol_count + static_cast<std::size_t>(n)] =
                search_transition(static_cast<std::int32_t>(state), lpe_standard_symbol(n));
        state_t& s = states_[state];
        // When this stays 0, get_transition answers a custom label with the wildcard and does not
        // search.
        s.custom_count = 0;
        for (std::uint32_t i = 0; i < s.transition_count; ++i)
            if (lpe_standard_number(transitions_[s.first_transition + i].symbol, standard_) < 0)
                ++s.custom_count;
    }
}

std::int32_t AccumAutomata::output_count() const
{
    // A discard rule's negative index gives at most 0 and never raises the count: indices 2, -1
    // and 5 give 6.
    std::int32_t count = 0;
    for (std::int32_t index : records_)
        count = std::max(count, index + 1);
    return count;
}

} // namespace quorvel
