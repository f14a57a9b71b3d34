// Linux: the order in which a plug-in looks for a VISA library.
#include <gtest/gtest.h>

#include "posix/VisaLibraries.h"

namespace {

// The vendor libraries come first, starting with libivivisa.so.7. Then comes the bundled
// libzvds_pyvisa.so beside the plug-in, and last the same library one directory up. No entry
// before the last two may contain "zvds".
TEST(VisaLibrariesTest, OursComesAfterEveryVendorBesideThePlugin) {
    const std::vector<std::string> names =
        zvds::VisaLibraryCandidates("/opt/zvds/lib/zvds/plugins/libdso_test.so");
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ(names.front(), "libivivisa.so.7");
    EXPECT_EQ(names[names.size() - 2], "/opt/zvds/lib/zvds/plugins/libzvds_pyvisa.so");
    EXPECT_EQ(names.back(), "/opt/zvds/lib/zvds/plugins/../libzvds_pyvisa.so")
        << "the installed place";
    for (size_t i = 0; i + 2 < names.size(); ++i) {
        EXPECT_EQ(names[i].find("zvds"), std::string::npos) << names[i];
    }
}

// With an empty plug-in path there are no bundled entries, and the list ends with libvisa.so.0.
TEST(VisaLibrariesTest, WithoutItsOwnPathOnlyTheVendors) {
    const std::vector<std::string> names = zvds::VisaLibraryCandidates("");
    for (const std::string& name : names) {
        EXPECT_EQ(name.find("zvds"), std::string::npos) << name;
    }
    EXPECT_EQ(names.back(), "libvisa.so.0");
}

}  // namespace
