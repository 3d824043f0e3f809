// The Text node keeps exactly the bytes it was given and hands them out whole.
#include "core/values/text.h"

#include <gtest/gtest.h>

#include "core/values/value_node_testing.h"

namespace {

using namespace value_testing;
using iface::query;

TEST(TextNode, KeepsAndHandsOutEveryByte)
{
    const std::vector<std::string> texts{"", "label", std::string("a\0b", 3), std::string("\0", 1),
                                         "\xC3\xA9t\xC3\xA9 \xFF\xFE", std::string(100000, 'x')};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.size());
        iptr<api::i_string_t> node;
        ASSERT_TRUE(quorvel::string_t::create(nullptr, "", api::i_string_t::iid, node.slot()));
        node->set_value(text);
        // whatever the caller's string held is replaced completely
        std::string out = "previous text that is longer than some of the values";
        node->get_value(out);
        EXPECT_EQ(out, text);
        EXPECT_EQ(query<quorvel::i_string_t>(node)->value(), text);

        iptr<iface::i_unknown_t> read;
        node_classes().at(api::clsids::String).deserialize(nullptr, nullptr, read);
        ASSERT_TRUE(read_body(read, body_of(node)));
        EXPECT_EQ(query<quorvel::i_string_t>(read)->value(), text);
    }
}

} // namespace
