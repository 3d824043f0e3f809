// The list syntax of light-path-expression outputs: separators, trimming, order, duplicates and the mark.
#include "core/renderer/label_list.h"

#include <gtest/gtest.h>

using namespace quorvel;

// Runs parse_label_list over a table of texts and compares both results, the returned set and the
// negation flag, with each row.
TEST(LabelList, ParsesTheOutputsListSyntax)
{
    // Adjacent separators add nothing, but a blank between two of them leaves an empty expression:
    // ";CD*L, ,CS*L" gives "CD*L", "" and "CS*L".
    const struct {
        const char* text;
        std::set<std::string> expected;
        bool negated;
    } cases[] = {
        {"", {}, false},
        {"!", {}, true},
        {"CD*L", {"CD*L"}, false},
        {"!C<Ts>*B", {"C<Ts>*B"}, true},
        {"C<Ts>*B!", {"C<Ts>*B"}, true},
        {"C<Ts>*B; C<.>*L", {"C<.>*L", "C<Ts>*B"}, false},
        {"C<.>*L; C<Ts>*B", {"C<.>*L", "C<Ts>*B"}, false},
        {"!CD*L,!CS*L", {"CD*L", "!CS*L"}, true},
        {",,CD*L;;", {"CD*L"}, false},
        {";CD*L, ,CS*L", {"CD*L", "", "CS*L"}, false},
        {"CD*L,CD*L ; CD*L", {"CD*L"}, false},
        {"\tCD*L ,CS*L\t", {"\tCD*L", "CS*L\t"}, false},
        {"  C D  ", {"C D"}, false},
    };
    for (const auto& c : cases) {
        // Starts as the opposite of the expected flag, so a parser that left it unwritten would
        // fail.
        bool negated = !c.negated;
        EXPECT_EQ(parse_label_list(c.text, negated), c.expected) << '"' << c.text << '"';
        EXPECT_EQ(negated, c.negated) << '"' << c.text << '"';
    }
}
