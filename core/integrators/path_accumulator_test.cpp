// The light-path automaton walked as the kernels walk it: expression sets, vertex sequences and the
// outputs that receive a path's light, the discard rule, the state stack and parse errors.
#include "core/integrators/path_accumulator.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace quorvel;

struct rule_t {
    const char* expression;
    std::int32_t output;
};

// One vertex written as its event letter, then optionally its scattering letter, then quoted custom labels:
// "C", "RD", "TS'glass'", "B" (no scattering type).
struct vertex_t {
    lpe_symbol_t event, scattering;
    std::vector<lpe_symbol_t> custom; // ended by the null symbol
};

lpe_symbol_t letter(char c)
{
    return label_t::intern(std::string(1, c));
}

std::vector<vertex_t> parse_path(const std::string& text)
{
    std::vector<vertex_t> path;
    std::istringstream words(text);
    std::string word;
    while (words >> word) {
        vertex_t v;
        v.event = letter(word[0]);
        std::size_t i = 1;
        if (i < word.size() && word[i] != '\'')
            v.scattering = letter(word[i++]);
        while (i < word.size()) {
            const std::size_t end = word.find('\'', i + 1);
            v.custom.push_back(label_t::intern(word.substr(i + 1, end - i - 1)));
            i = end + 1;
        }
        v.custom.push_back(lpe_symbol_t());
        path.push_back(v);
    }
    return path;
}

// The symbols' form of a step, or the kernels' numbered form, which takes at most one custom label.
enum class form_t { symbols, numbers };

lpe_number_t number_of(lpe_symbol_t symbol)
{
    const int number = lpe_standard_number(symbol, lpe_standard_table());
    EXPECT_GE(number, 0) << "not a standard symbol";
    return static_cast<lpe_number_t>(number);
}

void move(path_accumulator_t& accumulator, const vertex_t& v, form_t form)
{
    if (form == form_t::numbers)
        accumulator.move(number_of(v.event), number_of(v.scattering), v.custom.front());
    else
        accumulator.move(v.event, v.scattering, v.custom.size() > 1 ? v.custom.data() : nullptr, lpe_symbols().stop);
}

void move(path_accumulator_t& accumulator, const vertex_t& v) { move(accumulator, v, form_t::symbols); }

std::unique_ptr<AccumAutomata> compiled(const std::vector<rule_t>& rules)
{
    auto automaton = std::make_unique<AccumAutomata>();
    for (const rule_t& rule : rules)
        automaton->add_rule(rule.expression, rule.output);
    automaton->compile();
    return automaton;
}

// The kernels' pattern: push, every vertex but the last, then around the closing vertex push, move,
// accumulate 1 and pop; finally pop. Returns lane 0 of every output.
std::vector<float> walk(const AccumAutomata& automaton, const std::string& path_text, form_t form = form_t::symbols)
{
    path_accumulator_t accumulator(automaton, 1);
    std::vector<float> outputs(static_cast<std::size_t>(accumulator.output_count()));
    if (outputs.empty())
        return outputs;
    const std::vector<vertex_t> path = parse_path(path_text);
    accumulator.clear_set(0);
    accumulator.push_state();
    for (std::size_t i = 0; i + 1 < path.size(); ++i)
        move(accumulator, path[i], form);
    accumulator.push_state();
    move(accumulator, path.back(), form);
    accumulator.accumulate(spectral_value_t(1.0f), 0);
    accumulator.pop_state();
    accumulator.pop_state();
    EXPECT_EQ(accumulator.state(), 0);
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const spectral_value_t& value = accumulator.set(0)[i];
        for (int lane = 1; lane < spectral_value_t::size; ++lane)
            EXPECT_EQ(value[lane], value[0]) << "lanes of output " << i << " differ";
        outputs[i] = value[0];
    }
    return outputs;
}

TEST(PathAccumulator, OutputsThatReceiveAPathsLight)
{
    const char* discard = "C<.>*SDS<.>*L";
    struct case_t {
        std::vector<rule_t> rules;
        const char* path;
        std::vector<float> expected;
    };
    const case_t cases[] = {
        // the beauty and beauty-alpha rules
        {{{"C<.>*L", 0}}, "C L", {1}},
        {{{"C<.>*L", 0}}, "C RD TG RS L", {1}},
        {{{"C<.>*L", 0}}, "C RD B", {0}},
        {{{"C<Ts>*B", 0}}, "C B", {1}},
        {{{"C<Ts>*B", 0}}, "C Ts Ts B", {1}},
        {{{"C<Ts>*B", 0}}, "C Ts RD B", {0}},
        {{{"C<Ts>*B", 0}}, "C TS B", {0}},
        // a background vertex has no scattering type: only the wildcard or x admits it
        {{{"C<Bx>", 0}}, "C B", {1}},
        {{{"C<BD>", 0}}, "C B", {0}},
        {{{"CB", 0}, {"C<B.>", 1}}, "C B", {1, 1}},
        // basic labels outside brackets stand for whole vertices
        {{{"CDL", 0}, {"CRL", 1}, {"CTL", 2}}, "C RD L", {1, 1, 0}},
        {{{"CD+L", 0}}, "C RD TD L", {1}},
        {{{"CD+L", 0}}, "C RD TG L", {0}},
        {{{"C.L", 0}}, "C TG L", {1}},
        {{{"C.L", 0}}, "C L", {0}},
        // spelled vertices, sets and negated sets
        {{{"C<R[DG]>L", 0}}, "C RG L", {1}},
        {{{"C<R[DG]>L", 0}}, "C TG L", {0}},
        {{{"C<R[^D]>L", 0}}, "C RS L", {1}},
        {{{"C<R[^D]>L", 0}}, "C RD L", {0}},
        {{{"C[DG]*L", 0}}, "C RD TG RD L", {1}},
        {{{"C[DG]*L", 0}}, "C RD RS L", {0}},
        {{{"C[^S]*L", 0}}, "C RD TG L", {1}},
        {{{"C[^S]*L", 0}}, "C RD TS L", {0}},
        {{{"C[^T]L", 0}}, "C RS L", {1}},
        {{{"C[^T]L", 0}}, "C TD L", {0}},
        // custom labels: quoted outside brackets a vertex that carries one, inside a position
        {{{"C'glass'L", 0}}, "C TS'glass' L", {1}},
        {{{"C'glass'L", 0}}, "C TS L", {0}},
        {{{"C'glass'L", 0}}, "C TS'other''glass' L", {1}},
        {{{"C<TS'glass'>L", 0}}, "C TS'glass' L", {1}},
        {{{"C<TS'glass'>L", 0}}, "C TS'other''glass' L", {0}},
        {{{"C<.>*<L.'key'>", 0}, {"C<.>*<L.'fill'>", 1}}, "C RD LD'fill'", {0, 1}},
        {{{"C[^'glass']L", 0}}, "C TS'glass' L", {0}},
        {{{"C[^'glass']L", 0}}, "C TS'water' L", {1}},
        // rules that name no custom label let labelled vertices through as any other
        {{{"C<.>*L", 0}}, "C RD'wall' TS'glass' L", {1}},
        {{{"C<.>*L", 0}, {"C<TS>L", 1}}, "C TS'glass' L", {1, 1}},
        {{{"C<RD>L", 0}}, "C TS'glass' L", {0}},
        // counts, groups and alternatives
        {{{"C.{2}L", 0}}, "C RD RD L", {1}},
        {{{"C.{2}L", 0}}, "C RD RD RD L", {0}},
        {{{"C.{1,2}L", 0}}, "C RD L", {1}},
        {{{"C.{1,2}L", 0}}, "C L", {0}},
        {{{"C.{2,}L", 0}}, "C RD RD RD RD L", {1}},
        {{{"C.{2,}L", 0}}, "C RD L", {0}},
        {{{"C(D|G)L", 0}}, "C TG L", {1}},
        {{{"C(DS)+L", 0}}, "C RD RS RD RS L", {1}},
        {{{"C(DS)+L", 0}}, "C RD RS RD L", {0}},
        {{{"C (D | S) L", 0}}, "C RS L", {1}},
        // two expressions of one output that both match add twice; one that matches adds once
        {{{"C<.>*L", 0}, {"CDL", 0}}, "C RD L", {2}},
        {{{"C<.>*L", 0}, {"CDL", 0}}, "C RG L", {1}},
        // an index below the highest that no rule uses keeps its slot and stays zero
        {{{"C<.>*L", 0}, {"C<.>*L", 2}}, "C RD L", {1, 0, 1}},
        // the discard rule added first suppresses every output of a caustic path, the beauty included
        {{{discard, -1}, {"C<.>*L", 0}, {"CS*DS*L", 1}}, "C RS RD RS L", {0, 0}},
        {{{discard, -1}, {"C<.>*L", 0}, {"CS*DS*L", 1}}, "C RS RD L", {1, 1}},
        {{{discard, -1}, {"C<.>*L", 0}}, "C RG RS RD TS TD L", {0}},
        // rules listed before a discard rule in the same state have already added their value
        {{{"C<.>*L", 0}, {discard, -1}, {"C<.>*L", 1}}, "C RS RD RS L", {1, 0}},
    };
    for (const case_t& c : cases) {
        std::string rules;
        for (const rule_t& r : c.rules)
            rules += std::string(r.expression) + " -> " + std::to_string(r.output) + "; ";
        SCOPED_TRACE(rules + "path " + c.path);
        const auto automaton = compiled(c.rules);
        EXPECT_EQ(walk(*automaton, c.path), c.expected);
        // the kernels' numbered steps reach the same states wherever a vertex has at most one custom label
        if (std::string(c.path).find("''") == std::string::npos) {
            EXPECT_EQ(walk(*automaton, c.path, form_t::numbers), c.expected) << "numbered steps";
        }
    }
}

TEST(PathAccumulator, ParseErrorsAreReportedOnceAndSkipTheRule)
{
    struct case_t {
        const char* expression;
        const char* line;
    };
    const case_t cases[] = {
        {"C<.>*Q", "[pathexp] Parse error: unknown label 'Q' at char 5\n"},
        {"C<.>*L)", "[pathexp] Parse error: unbalanced ')' at char 6\n"},
        {"C(<.>*L", "[pathexp] Parse error: missing ')' at char 1\n"},
        {"C<RD", "[pathexp] Parse error: missing '>' at char 1\n"},
        {"C'glassL", "[pathexp] Parse error: unterminated custom label at char 1\n"},
        {"C[]L", "[pathexp] Parse error: empty set at char 2\n"},
        {"C[DL", "[pathexp] Parse error: missing ']' at char 1\n"},
        {"*CL", "[pathexp] Parse error: unexpected '*' at char 0\n"},
        {"C|", "[pathexp] Parse error: expected a label at the end at char 2\n"},
        {"", "[pathexp] Parse error: empty expression at char 0\n"},
        {"C.{3,1}L", "[pathexp] Parse error: repeat count below its minimum at char 2\n"},
        {"C.{2L", "[pathexp] Parse error: missing '}' at char 4\n"},
        {"C.{65}L", "[pathexp] Parse error: repeat count too large at char 4\n"},
        {"C(.{64}){64}L", "[pathexp] Parse error: expression too large at char 12\n"},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.expression);
        AccumAutomata automaton;
        ASSERT_NE(automaton.add_rule("C<.>*L", 0), nullptr);
        ::testing::internal::CaptureStderr();
        const std::int32_t* record = automaton.add_rule(c.expression, 1);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.line);
        EXPECT_EQ(record, nullptr);
        automaton.compile();
        // the failed rule's output does not count and the good rule still works
        EXPECT_EQ(automaton.output_count(), 1);
        EXPECT_EQ(walk(automaton, "C RD L"), std::vector<float>{1});
    }
}

TEST(PathAccumulator, DeeplyNestedExpressionIsAnErrorNotACrash)
{
    const std::string deep = std::string(100000, '(') + "C" + std::string(100000, ')');
    AccumAutomata automaton;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(automaton.add_rule(deep.c_str(), 0), nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "[pathexp] Parse error: expression nested too deeply at char 65\n");
}

TEST(PathAccumulator, DeadStateHoldsUntilPopped)
{
    const auto automaton = compiled({{"CDL", 0}});
    path_accumulator_t accumulator(*automaton, 1);
    const std::vector<vertex_t> path = parse_path("C RD L RS L");
    accumulator.clear_set(0);
    accumulator.push_state();
    move(accumulator, path[0]);
    move(accumulator, path[1]);
    const std::int32_t live = accumulator.state();
    ASSERT_GT(live, 0);
    accumulator.push_state();
    move(accumulator, path[3]); // only "L" may follow "CD"
    EXPECT_EQ(accumulator.state(), -1);
    move(accumulator, path[2]); // nothing revives a dead path
    EXPECT_EQ(accumulator.state(), -1);
    accumulator.accumulate(spectral_value_t(5.0f), 0);
    EXPECT_EQ(accumulator.set(0)[0][0], 0.0f);
    accumulator.pop_state();
    EXPECT_EQ(accumulator.state(), live);
    accumulator.push_state();
    move(accumulator, path[2]);
    accumulator.accumulate(spectral_value_t(3.0f), 0);
    accumulator.pop_state();
    EXPECT_EQ(accumulator.set(0)[0][0], 3.0f);
}

// The background seen directly is counted for the outputs that its path completes, in a set of its own; a path
// that completes none leaves that set unmet, so that the film sample has nothing to add for it.
TEST(PathAccumulator, BackgroundSetHoldsOnlyWhatCompletesAnOutput)
{
    const auto automaton = compiled({{"C<.>*L", 0}, {"C<Ts>*B", 1}});
    path_accumulator_t accumulator(*automaton, 1);
    struct case_t {
        const char* path;
        bool met;
    };
    for (const case_t& c : {case_t{"C Ts B", true}, case_t{"C RD B", false}, case_t{"C B", true}}) {
        accumulator.clear_set(0);
        EXPECT_EQ(accumulator.met_background_set(0), nullptr) << c.path << ": cleared";
        accumulator.push_state();
        for (const vertex_t& v : parse_path(c.path))
            move(accumulator, v);
        accumulator.accumulate_background_seen_directly(0);
        accumulator.pop_state();
        const spectral_value_t* met = accumulator.met_background_set(0);
        ASSERT_EQ(met != nullptr, c.met) << c.path;
        if (met) {
            EXPECT_EQ(met[0][0], 0.0f) << c.path << ": the light's output";
            EXPECT_EQ(met[1][0], 1.0f) << c.path << ": the coverage's output";
        }
        EXPECT_EQ(accumulator.set(0)[1][0], 0.0f) << c.path << ": no light";
    }
}

TEST(PathAccumulator, DiscardFlagLastsUntilTheNextPush)
{
    // "CDL" is final where the discard rule is; "CD" followed by "RS" "L" reaches only the output rule
    const auto automaton = compiled({{"CDL", -1}, {"CD<.>*L", 0}});
    path_accumulator_t accumulator(*automaton, 1);
    const std::vector<vertex_t> path = parse_path("C RD L RS");
    accumulator.clear_set(0);
    accumulator.push_state();
    move(accumulator, path[0]);
    move(accumulator, path[1]);
    accumulator.push_state();
    move(accumulator, path[2]);
    accumulator.accumulate(spectral_value_t(1.0f), 0);
    accumulator.pop_state();
    EXPECT_EQ(accumulator.discard(), 1) << "pop keeps the flag";
    // a state without the discard rule, still before the next push: nothing
    move(accumulator, path[3]);
    move(accumulator, path[2]);
    accumulator.accumulate(spectral_value_t(1.0f), 0);
    EXPECT_EQ(accumulator.set(0)[0][0], 0.0f);
    // the next push clears it
    accumulator.push_state();
    accumulator.accumulate(spectral_value_t(2.0f), 0);
    accumulator.pop_state();
    EXPECT_EQ(accumulator.set(0)[0][0], 2.0f);
}

TEST(PathAccumulator, SetsAreKeptApart)
{
    const auto automaton = compiled({{"C<.>*L", 0}, {"CL", 1}});
    path_accumulator_t accumulator(*automaton, 2);
    ASSERT_EQ(accumulator.output_count(), 2);
    ASSERT_NE(accumulator.set(0), accumulator.set(1));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(accumulator.set(1)) % 64, 0u);
    accumulator.clear_set(0);
    accumulator.clear_set(1);
    const std::vector<vertex_t> path = parse_path("C L");
    accumulator.push_state();
    move(accumulator, path[0]);
    move(accumulator, path[1]);
    spectral_value_t ramp;
    for (int i = 0; i < spectral_value_t::size; ++i)
        ramp[i] = static_cast<float>(i + 1);
    accumulator.accumulate(ramp, 1);
    accumulator.pop_state();
    for (int i = 0; i < spectral_value_t::size; ++i) {
        EXPECT_EQ(accumulator.set(0)[0][i], 0.0f);
        EXPECT_EQ(accumulator.set(0)[1][i], 0.0f);
        EXPECT_EQ(accumulator.set(1)[0][i], ramp[i]);
        EXPECT_EQ(accumulator.set(1)[1][i], ramp[i]);
    }
}

TEST(PathAccumulator, NoOutputRulesGiveNoSets)
{
    const std::vector<std::vector<rule_t>> rule_sets = {{}, {{"C<.>*SDS<.>*L", -1}}};
    for (const auto& rules : rule_sets) {
        const auto automaton = compiled(rules);
        EXPECT_EQ(automaton->output_count(), 0);
        path_accumulator_t accumulator(*automaton, 2);
        EXPECT_EQ(accumulator.output_count(), 0);
        EXPECT_EQ(accumulator.set(0), nullptr);
        EXPECT_EQ(accumulator.set(1), nullptr);
        // walking it is harmless
        accumulator.clear_set(0);
        accumulator.push_state();
        for (const vertex_t& v : parse_path("C RS RD RS L"))
            move(accumulator, v);
        accumulator.pop_state();
        EXPECT_EQ(accumulator.state(), 0);
    }
}

TEST(PathAccumulator, ManyRulesStayDeterministic)
{
    // one rule per path length up to 12 on its own output: each path feeds exactly its own output
    std::vector<std::string> expressions;
    std::vector<rule_t> rules;
    for (int n = 0; n <= 12; ++n)
        expressions.push_back("C.{" + std::to_string(n) + "}L");
    for (std::size_t n = 0; n < expressions.size(); ++n)
        rules.push_back({expressions[n].c_str(), static_cast<std::int32_t>(n)});
    const auto automaton = compiled(rules);
    for (int n = 0; n <= 12; ++n) {
        std::string path = "C";
        for (int i = 0; i < n; ++i)
            path += i % 2 ? " TG" : " RD";
        path += " L";
        std::vector<float> expected(13, 0.0f);
        expected[static_cast<std::size_t>(n)] = 1.0f;
        EXPECT_EQ(walk(*automaton, path), expected) << path;
    }
}

std::string repeated(const std::string& text, int count)
{
    std::string out;
    for (int i = 0; i < count; ++i)
        out += text;
    return out;
}

TEST(PathAccumulator, CompilingStopsAtItsBudget)
{
    std::vector<std::string> labelled_chains;
    for (int k = 0; k < 1000; ++k)
        labelled_chains.push_back("C" + repeated(".{0,4}", 16) + "'x" + std::to_string(k) + "'L");
    const std::string fixed_chain = "C" + repeated(".{63}", 64) + "L";
    struct case_t {
        const char* label;
        std::vector<std::string> rules;
        std::size_t max_states;
        std::uint64_t max_work;
        bool compiles;
        std::vector<float> light; // of the path C RD L, once compiled; "CDL" is output 1
    };
    constexpr std::size_t states = AccumAutomata::default_max_states;
    constexpr std::uint64_t work = AccumAutomata::default_max_work;
    const case_t cases[] = {
        {"states doubling with each counted vertex", {"C.*D.{16}L"}, states, work, false, {}},
        {"a long chain of optional vertices", {"C" + repeated(".{0,63}", 64) + "L"}, states, work, false, {}},
        {"alternatives of counted tails", {"C(.*D.{3}|.*G.{5}|.*S.{7}|.*D.{6}G)L"}, states, 1 << 20, false, {}},
        {"a thousand optional chains", labelled_chains, states, work, false, {}},
        {"the state limit alone", {"C.*D.{6}L"}, 32, work, false, {}},
        {"the work limit alone", {"CDL"}, states, 10, false, {}},
        {"a long chain of fixed length", {fixed_chain}, states, work, true, {0, 1}},
        {"nested alternatives", {"C(R|(T|(D|(G|(S|'a')))))*L"}, states, work, true, {1, 1}},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.label);
        AccumAutomata automaton(c.max_states, c.max_work);
        for (const std::string& rule : c.rules)
            ASSERT_NE(automaton.add_rule(rule.c_str(), 0), nullptr);
        automaton.add_rule("CDL", 1);
        if (c.compiles) {
            EXPECT_NO_THROW(automaton.compile());
            EXPECT_EQ(walk(automaton, "C RD L"), c.light);
            continue;
        }
        EXPECT_THROW(automaton.compile(), lpe_too_complex_error);
        // without rules: no path reaches an output
        EXPECT_EQ(automaton.state_count(), 1u);
        EXPECT_EQ(walk(automaton, "C RD L"), (std::vector<float>{0, 0}));
    }

    // the long chain matches its own length only
    AccumAutomata chain;
    chain.add_rule(fixed_chain.c_str(), 0);
    chain.compile();
    EXPECT_EQ(walk(chain, "C" + repeated(" RD", 63 * 64) + " L"), std::vector<float>{1});
    EXPECT_EQ(walk(chain, "C" + repeated(" RD", 63 * 64 - 1) + " L"), std::vector<float>{0});
}

} // namespace
