// Recursive-descent parser of light-path expressions. Outside angle brackets a basic label, "." or a quoted
// custom label stands for a whole vertex; inside them the symbols are spelled position by position.
#include "core/integrators/lpe_parser.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace quorvel {

// Turns the text of a light-path expression into a tree of vertex, sequence, alternative and
// repeat nodes. `lpe_parse` runs a `parser_t` whose methods share one cursor, `pos_`, and descend
// from alternatives through sequences to atoms, with repeats wrapped round the atoms. A syntax
// error is thrown from any depth and caught in `lpe_parse`, which hands back either a tree or a
// message with its position. Vertex counts travel up beside the nodes to bound the expression's
// size. Later, `admits` tests a symbol against one parsed set; a negated set still refuses the
// stop symbol.
bool lpe_symbol_set_t::admits(lpe_symbol_t symbol) const
{
    const bool listed = std::find(symbols.begin(), symbols.end(), symbol) != symbols.end();
    if (negated)
        return !listed && symbol != lpe_symbols().stop;
    return listed;
}

namespace {

// Thrown by the parser's fail methods to leave the recursion in one step; the unique_ptr nodes
// built so far are freed on the way out.
class parse_error_t {
public:
    parse_error_t(std::string message, int position) : message(std::move(message)), position(position) {}
    std::string message;
    int position;
};

// A basic label letter and what it stands for.
enum class basic_kind_t { none, event, scattering };

// Writes `symbol` only when the letter is known, and returns which vertex position it belongs to.
// Case matters: 'S' is singular, 's' is straight.
basic_kind_t basic_label(char c, lpe_symbol_t& symbol)
{
    const lpe_symbols_t& s = lpe_symbols();
    switch (c) {
    case 'C': symbol = s.camera; return basic_kind_t::event;
    case 'L': symbol = s.light; return basic_kind_t::event;
    case 'B': symbol = s.background; return basic_kind_t::event;
    case 'R': symbol = s.reflect; return basic_kind_t::event;
    case 'T': symbol = s.transmit; return basic_kind_t::event;
    case 'V': symbol = s.volume; return basic_kind_t::event;
    case 'O': symbol = s.object; return basic_kind_t::event;
    case 'D': symbol = s.diffuse; return basic_kind_t::scattering;
    case 'G': symbol = s.glossy; return basic_kind_t::scattering;
    case 'S': symbol = s.singular; return basic_kind_t::scattering;
    case 's': symbol = s.straight; return basic_kind_t::scattering;
    case 'x': symbol = lpe_symbol_t(); return basic_kind_t::scattering; // no scattering type
    default: return basic_kind_t::none;
    }
}

// A negated set that lists nothing, which `admits` answers with true for everything except the
// stop symbol.
lpe_symbol_set_t any_symbol() { return {true, {}}; }
lpe_symbol_set_t only(lpe_symbol_t symbol) { return {false, {symbol}}; }

// Position 0 is the event and position 1 the scattering type; `parse_vertex_set` indexes the
// positions in this order.
std::unique_ptr<lpe_node_t> make_vertex(lpe_symbol_set_t event, lpe_symbol_set_t scattering)
{
    auto node = std::make_unique<lpe_node_t>();
    node->kind = lpe_node_t::vertex;
    node->positions.push_back(std::move(event));
    node->positions.push_back(std::move(scattering));
    return node;
}

class parser_t {
public:
    // Keeps the pointer rather than a copy, so `text` must be non-null, end in a zero and outlive
    // the parser.
    explicit parser_t(const char* text) : text_(text), size_(static_cast<int>(std::strlen(text))) {}

    std::unique_ptr<lpe_node_t> parse()
    {
        skip_spaces();
        if (at_end())
            fail("empty expression");
        long vertices = 0;
        auto tree = parse_alternative(0, vertices);
        // The descent stops at a ')' it did not open, so text left over here means an error: "D)"
        // parses D and then fails at char 1.
        if (!at_end())
            fail(peek() == ')' ? std::string("unbalanced ')'") : unexpected());
        return tree;
    }

private:
    // The leading ": " joins the message to the prefix in `lpe_parse_error_line`: "[]" gives
    // "[pathexp] Parse error: empty set at char 1".
    [[noreturn]] void fail(const std::string& message) { throw parse_error_t(": " + message, pos_); }
    [[noreturn]] void fail_at(const std::string& message, int position)
    {
        throw parse_error_t(": " + message, position);
    }

    bool at_end() const { return pos_ >= size_; }
    char peek() const { return text_[pos_]; }
    void skip_spaces()
    {
        // The cast is needed because isspace is undefined for negative values, which bytes beyond
        // ASCII become where char is signed.
        while (!at_end() && std::isspace(static_cast<unsigned char>(peek())))
            ++pos_;
    }
    std::string unexpected() const
    {
        const char c = peek();
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '_')
            return std::string("unknown label '") + c + "'";
        return std::string("unexpected '") + c + "'";
    }

    // `vertices` counts the vertex patterns of the parsed part once its repeats are spelled out.
    std::unique_ptr<lpe_node_t> parse_alternative(int depth, long& vertices)
    {
        // Depth grows by one with each '(', the one construct that recurses, so this bound keeps
        // hostile or careless nesting from exhausting the stack.
        if (depth > lpe_max_nesting)
            fail("expression nested too deeply");
        auto first = parse_sequence(depth, vertices);
        // Without a '|' the sequence is returned as it is, so no alternative node ever has a
        // single child.
        if (at_end() || peek() != '|')
            return first;
        auto node = std::make_unique<lpe_node_t>();
        node->kind = lpe_node_t::alternative;
        node->children.push_back(std::move(first));
        while (!at_end() && peek() == '|') {
            ++pos_;
            skip_spaces();
            // `parse_sequence` starts its counter from zero, so each further branch needs its own.
            // Branches add up, as all of them stay in the tree: "DG|S" counts 2 + 1 = 3.
            long more = 0;
            node->children.push_back(parse_sequence(depth, more));
            vertices += more;
            check_size(vertices);
        }
        return node;
    }

    std::unique_ptr<lpe_node_t> parse_sequence(int depth, long& vertices)
    {
        auto node = std::make_unique<lpe_node_t>();
        node->kind = lpe_node_t::sequence;
        vertices = 0;
        while (!at_end() && peek() != '|' && peek() != ')') {
            long item_vertices = 0;
            auto item = parse_atom(depth, item_vertices);
            skip_spaces();
            // Repeats may be stacked, each wrapping the node before it: "D{3}{4}" is a repeat of a
            // repeat and counts 12 vertices.
            while (!at_end() && (peek() == '*' || peek() == '+' || peek() == '{'))
                item = parse_repeat(std::move(item), item_vertices);
            vertices += item_vertices;
            check_size(vertices);
            node->children.push_back(std::move(item));
            skip_spaces();
        }
        // An empty branch is an error, not an empty match: "D|" fails for want of a label at the
        // end, and "()" fails on the ')'.
        if (node->children.empty())
            fail(at_end() ? std::string("expected a label at the end") : unexpected());
        // A lone item replaces its sequence, so brackets round a single label add no node. The
        // move is explicit because the pointer is an element of the vector, not a local.
        if (node->children.size() == 1)
            return std::move(node->children.front());
        return node;
    }

    void check_size(long vertices)
    {
        if (vertices > lpe_max_vertices)
            fail("expression too large");
    }

    std::unique_ptr<lpe_node_t> parse_repeat(std::unique_ptr<lpe_node_t> item, long& vertices)
    {
        auto node = std::make_unique<lpe_node_t>();
        node->kind = lpe_node_t::repeat;
        const char op = peek();
        ++pos_;
        if (op == '*') {
            node->min = 0;
            node->max = -1;
        } else if (op == '+') {
            node->min = 1;
            node->max = -1;
        } else {
            // `pos_` is already past the brace; stepping back lets a reversed range such as
            // "{5,2}" be reported at its '{'.
            const int start = pos_ - 1;
            node->min = parse_count();
            node->max = node->min;
            if (!at_end() && peek() == ',') {
                ++pos_;
                // A max of -1 means no upper bound, so "{2,}" is two or more. Spaces are not
                // skipped inside the braces: "{2, 3}" fails with "expected a count".
                node->max = !at_end() && peek() == '}' ? -1 : parse_count();
            }
            if (at_end() || peek() != '}')
                fail("missing '}'");
            ++pos_;
            if (node->max != -1 && node->max < node->min)
                fail_at("repeat count below its minimum", start);
        }
        // An open repeat counts its required copies plus one that loops: "*" gives 1, "+" gives 2,
        // "{3,}" gives 4. A bounded one counts its maximum, so "{2,5}" gives 5. The floor of 1
        // keeps "{0}" from wiping out the size of an item that is still in the tree.
        vertices *= std::max(1, node->max == -1 ? node->min + 1 : node->max);
        // Checked after every multiplication, so stacked repeats are stopped as soon as one step
        // passes the limit.
        check_size(vertices);
        node->children.push_back(std::move(item));
        skip_spaces();
        return node;
    }

    int parse_count()
    {
        if (at_end() || !std::isdigit(static_cast<unsigned char>(peek())))
            fail("expected a count");
        int value = 0;
        while (!at_end() && std::isdigit(static_cast<unsigned char>(peek()))) {
            value = value * 10 + (peek() - '0');
            // Tested after each digit, so a long run of digits is cut off early; the cursor still
            // stands on the digit that broke the limit, and the error points there.
            if (value > lpe_max_repeat)
                fail("repeat count too large");
            ++pos_;
        }
        return value;
    }

    std::unique_ptr<lpe_node_t> parse_atom(int depth, long& vertices)
    {
        const char c = peek();
        if (c == '(') {
            const int open = pos_;
            ++pos_;
            skip_spaces();
            auto inner = parse_alternative(depth + 1, vertices);
            // When the text runs out, the error points at the opening bracket, which is more use
            // than the end of the text.
            if (at_end() || peek() != ')')
                fail_at("missing ')'", at_end() ? open : pos_);
            ++pos_;
            return inner;
        }
        // Holds for every form below except a plain "[...]", where `parse_vertex_set` replaces it
        // with the number of listed symbols.
        vertices = 1;
        if (c == '<')
            return parse_spelled_vertex();
        if (c == '[')
            return parse_vertex_set(vertices);
        if (c == '.') {
            ++pos_;
            return make_vertex(any_symbol(), any_symbol());
        }
        if (c == '\'') {
            // A bare quoted label leaves event and scattering type open and only asks that the
            // vertex carry that label.
            auto node = make_vertex(any_symbol(), any_symbol());
            node->has_required = true;
            node->required = parse_quoted();
            return node;
        }
        lpe_symbol_t symbol;
        const basic_kind_t kind = basic_label(c, symbol);
        if (kind == basic_kind_t::none)
            fail(unexpected());
        ++pos_;
        // The position the letter does not name stays open: "R" is a reflection of any scattering
        // type, "D" a diffuse vertex of any event.
        if (kind == basic_kind_t::event)
            return make_vertex(only(symbol), any_symbol());
        return make_vertex(any_symbol(), only(symbol));
    }

    lpe_symbol_t parse_quoted()
    {
        const int open = pos_;
        ++pos_;
        const int start = pos_;
        // There is no escape character, so the label ends at the next quote and cannot contain
        // one.
        while (!at_end() && peek() != '\'')
            ++pos_;
        if (at_end())
            fail_at("unterminated custom label", open);
        const std::string text(text_ + start, text_ + pos_);
        ++pos_;
        return label_t::intern(text);
    }

    // One symbol of a set or of a spelled vertex: a basic label (x: no scattering type) or a quoted label.
    lpe_symbol_t parse_symbol(basic_kind_t& kind)
    {
        if (peek() == '\'') {
            // Here `none` marks a custom label, not a failure; an unknown letter throws further
            // down. `parse_vertex_set` relies on this to tell the two apart.
            kind = basic_kind_t::none;
            return parse_quoted();
        }
        lpe_symbol_t symbol;
        kind = basic_label(peek(), symbol);
        if (kind == basic_kind_t::none)
            fail(unexpected());
        ++pos_;
        return symbol;
    }

    // "[...]" or "[^...]": the listed symbols, in the order written.
    lpe_symbol_set_t parse_set(std::vector<basic_kind_t>* kinds)
    {
        const int open = pos_;
        ++pos_;
        lpe_symbol_set_t set;
        // The caret counts only straight after the bracket; "[ ^D]" skips the space and then fails
        // on '^' as a symbol.
        if (!at_end() && peek() == '^') {
            set.negated = true;
            ++pos_;
        }
        while (true) {
            skip_spaces();
            if (at_end())
                fail_at("missing ']'", open);
            if (peek() == ']')
                break;
            basic_kind_t kind;
            set.symbols.push_back(parse_symbol(kind));
            // Filled in step with `symbols`, so index i of both describes the same entry. Spelled
            // vertices pass null, since there the place in the brackets decides what a set applies
            // to.
            if (kinds)
                kinds->push_back(kind);
        }
        // This refuses "[^]" as well as "[]", although an empty negated set has a meaning
        // elsewhere; "." is the way to write it.
        if (set.symbols.empty())
            fail("empty set");
        ++pos_;
        return set;
    }

    // Each item becomes the next position in the order written, so "<RD>" sets event R and
    // scattering D, and "<.D>" leaves the event open. The kind of a letter is dropped, because its
    // place alone decides the position.
    std::unique_ptr<lpe_node_t> parse_spelled_vertex()
    {
        const int open = pos_;
        ++pos_;
        auto node = std::make_unique<lpe_node_t>();
        node->kind = lpe_node_t::vertex;
        while (true) {
            skip_spaces();
            if (at_end())
                fail_at("missing '>'", open);
            const char c = peek();
            if (c == '>')
                break;
            if (c == '.') {
                ++pos_;
                node->positions.push_back(any_symbol());
            } else if (c == '[') {
                node->positions.push_back(parse_set(nullptr));
            } else {
                basic_kind_t kind;
                node->positions.push_back(only(parse_symbol(kind)));
            }
        }
        ++pos_;
        return node;
    }

    // A set outside angle brackets stands for one vertex: any of the listed vertices, or with a caret one
    // whose event, scattering type and custom labels are none of the listed ones.
    std::unique_ptr<lpe_node_t> parse_vertex_set(long& vertices)
    {
        std::vector<basic_kind_t> kinds;
        lpe_symbol_set_t set = parse_set(&kinds);
        if (set.negated) {
            // Both positions start as negated empty sets, so adding a symbol shuts it out: "[^RD]"
            // is one vertex whose event is not R and whose scattering type is not D. Quoted labels
            // go to `tail`.
            auto node = make_vertex(any_symbol(), any_symbol());
            for (std::size_t i = 0; i < set.symbols.size(); ++i) {
                lpe_symbol_set_t& target = kinds[i] == basic_kind_t::event        ? node->positions[0]
                                           : kinds[i] == basic_kind_t::scattering ? node->positions[1]
                                                                                  : node->tail;
                target.symbols.push_back(set.symbols[i]);
            }
            return node;
        }
        // A plain set becomes one vertex per symbol: "[RD]" is a reflection of any type or a
        // diffuse vertex of any event, not a vertex that is both.
        auto node = std::make_unique<lpe_node_t>();
        node->kind = lpe_node_t::alternative;
        for (std::size_t i = 0; i < set.symbols.size(); ++i) {
            std::unique_ptr<lpe_node_t> vertex;
            if (kinds[i] == basic_kind_t::event) {
                vertex = make_vertex(only(set.symbols[i]), any_symbol());
            } else if (kinds[i] == basic_kind_t::scattering) {
                vertex = make_vertex(any_symbol(), only(set.symbols[i]));
            } else {
                vertex = make_vertex(any_symbol(), any_symbol());
                vertex->has_required = true;
                vertex->required = set.symbols[i];
            }
            node->children.push_back(std::move(vertex));
        }
        // Replaces the 1 set by `parse_atom`, so that a following repeat multiplies the real size:
        // "[RTV]+" counts 3 * 2 = 6.
        vertices = static_cast<long>(node->children.size());
        return node;
    }

    const char* text_;
    int size_;
    int pos_ = 0;
};

} // namespace

lpe_parse_result_t lpe_parse(const char* text)
{
    lpe_parse_result_t result;
    parser_t parser(text);
    try {
        // `tree` is assigned only when the whole text has parsed, so after an error it holds no
        // partial tree.
        result.tree = parser.parse();
    } catch (const parse_error_t& error) {
        result.error = error.message;
        result.position = error.position;
    }
    return result;
}

std::string lpe_parse_error_line(const lpe_parse_result_t& failed)
{
    // `position` counts characters from 0. Meant for a failed result, since the message part comes
    // from its `error`.
    return "[pathexp] Parse error" + failed.error + " at char " + std::to_string(failed.position);
}

} // namespace quorvel
