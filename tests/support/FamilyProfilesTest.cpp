// Every family of the generated list has its profile in a program that works
// over all families, so that none drops out of its tests unnoticed.
#include <gtest/gtest.h>

#include "FamilyProfile.h"

namespace {

TEST(FamilyProfiles, EveryFamilyOfTheListHasOne) {
    for (const zvds_families::Family& family : zvds_families::kFamilies) {
        EXPECT_NE(ztest::FindProfile(family.shortName), nullptr)
            << family.shortName << " has no profile in its tests' folder";
    }
    EXPECT_EQ(ztest::Profiles().size(), zvds_families::kCount);
}

}  // namespace
