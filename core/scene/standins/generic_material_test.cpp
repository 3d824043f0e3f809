// The generic material stand-in's stored body: the node body, then the thumbnail block the real class
// reads, which the stand-in reads past.
#include "core/scene/standins/generic_material.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/scene/scene_node_testing.h"

using namespace quorvel;
using namespace quorvel::scene_testing;

namespace {

// The stream of a new stand-in without its trailing thumbnail count.
std::string stream_without_thumbnails()
{
    const std::string bytes = write_stream(make_registered(api::clsids::GenericMaterial));
    // Cuts off the last four bytes, the thumbnail count, so that a case can append a block of its
    // own to an otherwise whole node body.
    return bytes.substr(0, bytes.size() - 4);
}

} // namespace

TEST(GenericMaterialStandIn, WritesANodeBodyThenNoThumbnails)
{
    const std::string bytes = write_stream(make_registered(api::clsids::GenericMaterial));
    // Stops the test here on a short stream: below four bytes the start position of the `substr`
    // would wrap round to a huge value.
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_EQ(bytes.substr(bytes.size() - 4), le32(0));
}

TEST(GenericMaterialStandIn, ReadsPastTheThumbnailsOfAStoredBody)
{
    const std::string head = stream_without_thumbnails();
    const std::string pixel(12, '\x3f');
    struct body_case_t {
        const char* name;
        std::string thumbnails;
        bool reads;
    };
    // A block is a count, then for each thumbnail 8 bytes that are skipped, two sizes and 12 bytes
    // per pixel. A 2 x 1 thumbnail so needs 2 * 1 * 12 = 24 bytes, two `pixel` strings; the cut
    // one supplies only 12. The 0 x 0 one has no pixel bytes, which checks that the reader goes on
    // from an empty thumbnail.
    const std::vector<body_case_t> cases{
        {"none", le32(0), true},
        {"one of 2 x 1 and one of 0 x 0",
         le32(2) + std::string(8, '\0') + le32(2) + le32(1) + pixel + pixel + std::string(8, '\0') + le32(0) + le32(0),
         true},
        {"no count", "", false},
        {"a negative count", le32(0xffffffffu), false},
        {"a negative size", le32(1) + std::string(8, '\0') + le32(0xffffffffu) + le32(1), false},
        {"pixels cut short", le32(1) + std::string(8, '\0') + le32(2) + le32(1) + pixel, false},
        {"a size far beyond the stream", le32(1) + std::string(8, '\0') + le32(0x7fffffff) + le32(0x7fffffff), false},
    };
    for (const body_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = head + c.thumbnails;
        if (c.reads) {
            EXPECT_TRUE(read_stream(bytes));
        } else {
            auto stream = test_bytes::stream_of(bytes);
            // Built outside the check, so that only a throw from `read_object` counts as the
            // expected one. Any exception type passes, since bad counts and sizes throw from
            // `read_fields` but a short stream throws from `read`.
            auto reader = iface::make_reader(stream, make_stream_registry(), stream_version);
            iptr<iface::i_serializable_t> object;
            EXPECT_ANY_THROW(reader->read_object(object));
        }
    }
}
