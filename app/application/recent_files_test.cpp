// The names of File > Recent Files' entries.
#include <gtest/gtest.h>

#include "app/application/recent_files.h"

namespace dorevezuvi {
namespace {

// Runs recent_file_names over a table of path lists and compares each whole result, its order
// included.
TEST(RecentFileNames, NamesakesShowTheFewestFoldersThatTellThemApart)
{
    // For "/x/p/q/a.qvt" beside "/y/p/q/a.qvt", none, one and two folders still give equal names,
    // and the third tells them apart. "/a.qvt" has no folder to add, so asking for one yields its
    // whole path.
    struct case_t {
        const char* name;
        std::vector<std::filesystem::path> paths;
        std::vector<std::string> names;
    } cases[] = {
        {"names of their own", {"/home/u/a.qvt", "/home/u/b.qvt", "/tmp/c.qvt"}, {"a.qvt", "b.qvt", "c.qvt"}},
        {"one name in two folders, another between",
         {"/home/u/one/a.qvt", "/home/u/b.qvt", "/home/u/two/a.qvt"},
         {"one/a.qvt", "b.qvt", "two/a.qvt"}},
        {"folders of one name further up", {"/x/p/q/a.qvt", "/y/p/q/a.qvt"}, {"x/p/q/a.qvt", "y/p/q/a.qvt"}},
        {"three of one name, two told apart sooner",
         {"/x/p/a.qvt", "/y/p/a.qvt", "/z/a.qvt"},
         {"x/p/a.qvt", "y/p/a.qvt", "z/a.qvt"}},
        {"one at the root", {"/a.qvt", "/x/a.qvt"}, {"/a.qvt", "x/a.qvt"}},
        {"names that differ in case alone are told apart already", {"/x/A.qvt", "/y/a.qvt"}, {"A.qvt", "a.qvt"}},
        {"none", {}, {}},
    };
    // A failed case prints its name and the others still run.
    for (const case_t& c : cases)
        EXPECT_EQ(recent_file_names(c.paths), c.names) << c.name;
}

} // namespace
} // namespace dorevezuvi
