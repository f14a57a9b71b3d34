// zvds doctor through the command line: the VISA library, the store, the plug-ins.
#include <filesystem>
#include <fstream>

#include "FamilyProfile.h"
#include "Process.h"
#include "ToolFixture.h"

#if !defined(_WIN32)
#include <dlfcn.h>

#include "VisaLibraryNames.h"
#endif

namespace {

using ztool::LinesWith;
using ztool::Result;

// Runs the zvds tool through ZvdsTool's Run, with dir_ as the test's own directory.
class Doctor : public ztool::ZvdsTool {};

#if defined(_WIN32)
// The file the VISA line must name when --sim is given on this platform.
const char kSimulatorFile[] = "VISA32.dll";
#else
const char kSimulatorFile[] = "libzvds_visa_sim.so";
#endif

TEST_F(Doctor, ReportsTheSimulatorTheStoreAndEveryPlugin) {
    const Result r = Run({"doctor", "--sim"});
    const auto visa = LinesWith(r.out, "VISA library (--visa sim): ");
    ASSERT_EQ(visa.size(), 1u) << r.out;
    EXPECT_NE(visa[0].find(kSimulatorFile), std::string::npos) << visa[0];
#if !defined(_WIN32)
    // Windows has one registry, where other programs may have left entries.
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("registry store: " + dir_ + "/registry/machine.reg\n    writable\n"),
              std::string::npos)
        << r.out;
#endif
    // Only the text between these two headings is checked for family lines.
    const size_t from = r.out.find("plug-ins by short name");
    const size_t to = r.out.find("registered plug-ins");
    ASSERT_TRUE(from != std::string::npos && to != std::string::npos && from < to) << r.out;
    const std::string beside = r.out.substr(from, to - from);
    // Each family's short name must appear on exactly one line, indented two spaces and followed
    // by two spaces.
    for (const zvds_families::Family& family : zvds_families::kFamilies) {
        EXPECT_EQ(LinesWith(beside, std::string("  ") + family.shortName + "  ").size(), 1u)
            << r.out;
    }
    // One "loads" line for each family means that every built-in plug-in loaded.
    EXPECT_EQ(LinesWith(beside, "    loads").size(), zvds_families::kCount) << r.out;
}

#if !defined(_WIN32)

// Linux: the registry store is the test's own; Windows has one registry.
TEST_F(Doctor, ReportsRegisteredPlugins) {
    // Registers the first profile's plug-in. Doctor must then list its path under "registered
    // plug-ins" with "loads" after it.
    const char* path = ztest::Profiles().at(0)->Path();
    ASSERT_EQ(Run({"register", path}).status, 0);
    const Result r = Run({"doctor", "--sim"});
    EXPECT_EQ(r.status, 0) << r.out;
    const size_t at = r.out.find("registered plug-ins");
    ASSERT_NE(at, std::string::npos) << r.out;
    EXPECT_NE(r.out.find(path, at), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("    loads", at), std::string::npos) << r.out;
}

// The name of a vendor's library this machine has, or "".
std::string VendorLibrary() {
    // Tries each known name with dlopen in list order. It closes the first library that loads and
    // returns that library's name.
    for (const char* name : zvds::kVisaLibraryNames) {
        if (void* library = dlopen(name, RTLD_NOW | RTLD_LOCAL)) {
            dlclose(library);
            return name;
        }
    }
    return "";
}

// Skipped where a vendor library exists. Otherwise the status must be 1, and the line must list
// every name tried, in order, separated by single spaces.
TEST_F(Doctor, NamesTheVendorLibrariesTriedWhenThereIsNone) {
    if (!VendorLibrary().empty()) {
        GTEST_SKIP() << "this machine has a VISA library: " << VendorLibrary();
    }
    const Result r = Run({"doctor", "--visa", "vendor"});
    EXPECT_EQ(r.status, 1);
    std::string tried =
        "VISA library (--visa vendor): none; no vendor VISA library is installed\n    tried";
    for (const char* name : zvds::kVisaLibraryNames) {
        tried += std::string(" ") + name;
    }
    EXPECT_NE(r.out.find(tried + "\n"), std::string::npos) << r.out;
}

#if defined(ZVDS_PYVISA_BUILT)

TEST_F(Doctor, ChoosesPyvisaWithoutAVendorLibraryAndSaysWhy) {
    if (!VendorLibrary().empty()) {
        GTEST_SKIP() << "this machine has a VISA library: " << VendorLibrary();
    }
    // "auto" and "pyvisa" must both pick the pyvisa library when no vendor library is present. A
    // plain "doctor" must give the same reason.
    for (const char* choice : {"auto", "pyvisa"}) {
        const Result r = Run({"doctor", "--visa", choice});
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        const auto visa = LinesWith(r.out, std::string("VISA library (--visa ") + choice + "): ");
        ASSERT_EQ(visa.size(), 1u) << r.out;
        EXPECT_NE(visa[0].find("/libzvds_pyvisa.so"), std::string::npos) << visa[0];
        EXPECT_NE(r.out.find("pyvisa-py"), std::string::npos) << r.out;
    }
    EXPECT_NE(Run({"doctor"}).out.find("no vendor VISA library is installed; pyvisa-py"),
              std::string::npos);
}

#endif

TEST_F(Doctor, TheSimulatorExcludesAnotherChoice) {
    // Combining --sim with --visa is a usage error, status 2. So is an unknown choice such as
    // "nivisa".
    const Result r = Run({"doctor", "--sim", "--visa", "vendor"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("excludes"), std::string::npos) << r.err;
    EXPECT_EQ(Run({"doctor", "--visa", "nivisa"}).status, 2);
}

TEST_F(Doctor, StoreThatCannotBeWrittenAndPluginThatDoesNotLoad) {
    // A store by hand, with an entry whose file is gone.
    std::filesystem::create_directories(dir_ + "/registry");
    // A store entry whose plug-in file does not exist must give status 1 and a "does not load"
    // line.
    std::ofstream(dir_ + "/registry/machine.reg")
        << "ZVDS Registry 1\n\n"
           "[HKEY_LOCAL_MACHINE\\Software\\Morvane\\Lumetra\\1.0\\Vesk\\Scopes\\Gone]\n"
           "\"DllPath\"=\""
        << dir_ << "/gone.so\"\n";
    Result r = Run({"doctor", "--sim"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("  Gone  " + dir_ + "/gone.so\n    does not load: "), std::string::npos)
        << r.out;

    // No file can be created under /proc, so the store there must be reported as not writable.
    ztest::SetEnvironment("ZVDS_REGISTRY_DIR", "/proc/zvds-no-store");
    r = Run({"doctor", "--sim"});
    EXPECT_NE(r.out.find("registry store: /proc/zvds-no-store/machine.reg\n    not writable: "),
              std::string::npos)
        << r.out;
}

#endif

}  // namespace
