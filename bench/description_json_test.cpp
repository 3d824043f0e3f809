// The description handed to the comparison renderer keeps its numbers as numbers and its lists as lists,
// which the property tree's own writer does not.
#include "bench/description_json.h"

#include <gtest/gtest.h>

#include <boost/property_tree/json_parser.hpp>

#include <sstream>
#include <string>

namespace quorvel::bench {
namespace {

std::string written(const boost::property_tree::ptree& tree)
{
    std::ostringstream out;
    write_description_json(out, tree);
    return out.str();
}

boost::property_tree::ptree parsed(const std::string& text)
{
    std::istringstream in(text);
    boost::property_tree::ptree tree;
    boost::property_tree::read_json(in, tree);
    return tree;
}

TEST(DescriptionJson, LeavesKeepTheirKind)
{
    struct case_t {
        const char* value;
        const char* json;
    } const cases[] = {
        {"552.8", "552.8"},        {"-800", "-800"},           {"1e-3", "1e-3"},
        {"0", "0"},                {"true", "true"},           {"false", "false"},
        {"box, 1 pixel", "\"box, 1 pixel\""},                  {"nan", "\"nan\""},
        {"inf", "\"inf\""},        {"0x10", "\"0x10\""},       {" 5", "\" 5\""},
        {"5 ", "\"5 \""},          {"", "\"\""},               {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {"tab\there", "\"tab\\u0009here\""},
    };
    for (const case_t& c : cases) {
        boost::property_tree::ptree tree;
        tree.put("v", c.value);
        EXPECT_EQ(written(tree), std::string("{\"v\":") + c.json + "}\n") << c.value;
        EXPECT_EQ(parsed(written(tree)).get<std::string>("v"), c.value) << c.value;
    }
}

TEST(DescriptionJson, TheCornellBoxReadsBackWithListsOfNumbers)
{
    boost::property_tree::ptree box;
    boost::property_tree::read_json(QUORVEL_SOURCE_DIR "/bench/cornell_box.json", box);
    box.put("image.width", 128);
    const std::string text = written(box);
    // the first corner of the floor, a list of three bare numbers
    EXPECT_NE(text.find("\"vertices\":[[552.8,0.0,0.0],"), std::string::npos) << text.substr(0, 400);
    EXPECT_NE(text.find("\"width\":128"), std::string::npos);
    EXPECT_NE(text.find("\"eye\":[278.0,-800.0,273.0]"), std::string::npos);
    // and the tree read back is the tree written
    EXPECT_EQ(parsed(text), box);
}

} // namespace
} // namespace quorvel::bench
