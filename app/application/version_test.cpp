// The product descriptor's names.
#include <gtest/gtest.h>

#include "app/application/version.h"

namespace dorevezuvi {
namespace {

// Pins the descriptor's names as literal text, so a change of version_number must be repeated
// here, and checks that get_vers returns the same object on each call.
TEST(ProductDescriptor, Names)
{
    const vers_t* descriptor = get_vers();
    ASSERT_NE(descriptor, nullptr);
    EXPECT_EQ(descriptor->product_name(), "Quorvel RT");
    EXPECT_EQ(descriptor->product_name_version(), descriptor->product_name() + " " + "1.2.4");
    EXPECT_EQ(descriptor->folder_name(), L"QuorvelRT");
    EXPECT_EQ(get_vers(), descriptor);
}

} // namespace
} // namespace dorevezuvi
