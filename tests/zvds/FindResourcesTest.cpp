// viFindRsrc and viFindNext of the simulated VISA library, called as a VISA
// user calls them, over the demonstration bench.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DemoBench.h"
#include "SharedLibrary.h"
#include "VisaFind.h"

namespace {

// Loads the simulated VISA entry points, then empties the simulation and installs the
// demonstration bench before opening the resource manager, so every search runs over the bench's
// six GPIB instruments and nothing left from an earlier test.
class FindResources : public ::testing::Test {
protected:
    void SetUp() override {
        void* sim = zhost::OpenLibrary(SIM_PATH, false);  // the one linked in
        ASSERT_NE(sim, nullptr);
        find_ = reinterpret_cast<ViFindRsrcFn>(zhost::FindSymbol(sim, "viFindRsrc"));
        next_ = reinterpret_cast<ViFindNextFn>(zhost::FindSymbol(sim, "viFindNext"));
        close_ = reinterpret_cast<ViCloseFn>(zhost::FindSymbol(sim, "viClose"));
        auto openRM =
            reinterpret_cast<ViOpenDefaultRMFn>(zhost::FindSymbol(sim, "viOpenDefaultRM"));
        // An ASSERT in SetUp ends the test before its body, so no test calls through a null
        // function pointer.
        ASSERT_TRUE(find_ && next_ && close_ && openRM);
        zsim::Reset();
        zsim::InstallDemoBench();
        ASSERT_EQ(openRM(&rm_), VI_SUCCESS);
    }
    // Resetting again keeps this fixture's bench out of any test that runs after it.
    void TearDown() override { zsim::Reset(); }

    // Every name the search gives, or the failing status.
    ViStatus FindAll(const char* expression, std::vector<std::string>& names) {
        names.clear();
        ViFindList list = 0;
        ViUInt32 count = 0;
        char name[VI_FIND_BUFLEN];
        // The first match comes back in name from viFindRsrc itself; only the later ones need
        // viFindNext.
        const ViStatus status = find_(rm_, expression, &list, &count, name);
        if (status != VI_SUCCESS) {
            // A failed search must leave the count at zero and give no list, so there is nothing
            // to close.
            EXPECT_EQ(count, 0u);
            return status;
        }
        names.push_back(name);
        // viFindNext reports VI_ERROR_RSRC_NFOUND once the list is used up, which ends the loop.
        while (next_(list, name) == VI_SUCCESS) {
            names.push_back(name);
        }
        // The count given by the search must equal the names walked, the first included, and the
        // list must close exactly once.
        EXPECT_EQ(names.size(), count);
        EXPECT_EQ(close_(list), VI_SUCCESS);
        return status;
    }

    ViFindRsrcFn find_ = nullptr;
    ViFindNextFn next_ = nullptr;
    ViCloseFn close_ = nullptr;
    ViSession rm_ = 0;
};

TEST_F(FindResources, MatchesSearchExpressions) {
    using Names = std::vector<std::string>;
    const Names all = {"GPIB0::1::INSTR", "GPIB0::2::INSTR", "GPIB0::3::INSTR",
                       "GPIB0::4::INSTR", "GPIB0::5::INSTR", "GPIB0::6::INSTR"};
    struct Case {
        const char* expression;
        Names expected;
    };
    const Case cases[] = {
        {"?*::INSTR", all},
        {"?*", all},
        {"GPIB?*INSTR", all},
        {"gpib0::5::instr", {"GPIB0::5::INSTR"}},  // without regard to case
        {"GPIB0::[1-3]::INSTR", {"GPIB0::1::INSTR", "GPIB0::2::INSTR", "GPIB0::3::INSTR"}},
        {"GPIB0::[^1-5]::INSTR", {"GPIB0::6::INSTR"}},
        {"GPIB0::(2|6)::INSTR", {"GPIB0::2::INSTR", "GPIB0::6::INSTR"}},
        {"GPIB0::4+::INSTR", {"GPIB0::4::INSTR"}},
        {"GPIB0::5", {}},  // the whole name must match
        {"ASRL?*::INSTR", {}},
    };
    for (const Case& c : cases) {
        Names names;
        const ViStatus status = FindAll(c.expression, names);
        // An empty expected list stands for a search that matches nothing and fails with
        // VI_ERROR_RSRC_NFOUND rather than succeeding with no names.
        EXPECT_EQ(status, c.expected.empty() ? VI_ERROR_RSRC_NFOUND : VI_SUCCESS) << c.expression;
        EXPECT_EQ(names, c.expected) << c.expression;
    }
}

TEST_F(FindResources, RefusesWhatIsNotAnExpressionOrAManager) {
    for (const char* expression : {"*", "GPIB[1-", "?*{VI_ATTR_INTF_NUM==0}", "(GPIB", "", "a\\"}) {
        std::vector<std::string> names;
        EXPECT_EQ(FindAll(expression, names), VI_ERROR_INV_EXPR) << expression;
    }
    // Starting at 7 shows that a refused search writes zero into the list, not just leaves it
    // alone.
    ViFindList list = 7;
    char name[VI_FIND_BUFLEN];
    EXPECT_EQ(find_(rm_, nullptr, &list, nullptr, name), VI_ERROR_INV_EXPR);
    EXPECT_EQ(list, 0u);
    // rm_ + 1000 is no open session, so the search is refused before the expression is looked at.
    EXPECT_EQ(find_(rm_ + 1000, "?*", &list, nullptr, name), VI_ERROR_INV_OBJECT);
}

TEST_F(FindResources, ListEndsAndClosesOnce) {
    ViFindList list = 0;
    ViUInt32 count = 0;
    char name[VI_FIND_BUFLEN];
    ASSERT_EQ(find_(rm_, "GPIB0::[12]::INSTR", &list, &count, name), VI_SUCCESS);
    EXPECT_EQ(count, 2u);
    // "[12]" matches the first two names: the search gave GPIB0::1::INSTR and this call gives the
    // second and last.
    EXPECT_EQ(next_(list, name), VI_SUCCESS);
    EXPECT_STREQ(name, "GPIB0::2::INSTR");
    EXPECT_EQ(next_(list, name), VI_ERROR_RSRC_NFOUND);
    EXPECT_EQ(close_(list), VI_SUCCESS);
    // A list closes once; after that both viClose and viFindNext treat its handle as no object.
    EXPECT_EQ(close_(list), VI_ERROR_INV_OBJECT);
    EXPECT_EQ(next_(list, name), VI_ERROR_INV_OBJECT);
    // Without a list to keep, only the first name and the count come back.
    ASSERT_EQ(find_(rm_, "?*::INSTR", nullptr, &count, name), VI_SUCCESS);
    EXPECT_EQ(count, 6u);
    EXPECT_STREQ(name, "GPIB0::1::INSTR");
}

}  // namespace
