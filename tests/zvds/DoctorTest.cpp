// zvds doctor through the command line: the VISA library, the store, the plug-ins.
#include "ToolRun.h"

#if !defined(_WIN32)
#include <dlfcn.h>

#include "VisaLibraryNames.h"
#endif

namespace {

using ztest::LinesWith;
using ztest::ToolResult;

class Doctor : public ztest::ToolTest {};

#if defined(_WIN32)
const char kSimulatorFile[] = "VISA32.dll";
#else
const char kSimulatorFile[] = "libzvds_visa_sim.so";
#endif

TEST_F(Doctor, ReportsTheSimulatorTheStoreAndEveryPlugin) {
    const ToolResult r = Run({"doctor", "--sim"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    const auto visa = LinesWith(r.out, "VISA library: ");
    ASSERT_EQ(visa.size(), 1u) << r.out;
    EXPECT_NE(visa[0].find(kSimulatorFile), std::string::npos) << visa[0];
#if !defined(_WIN32)
    EXPECT_NE(r.out.find("registry store: " + dir_ + "/registry/machine.reg\n    writable\n"),
              std::string::npos)
        << r.out;
#endif
    for (const char* name : {"lc9350", "rhx4402", "rhx6000", "tds300", "rvt8800"}) {
        EXPECT_EQ(LinesWith(r.out, std::string("  ") + name + "  ").size(), 1u) << r.out;
    }
    EXPECT_EQ(LinesWith(r.out, "    loads").size(), 5u) << r.out;
}

TEST_F(Doctor, ReportsRegisteredPlugins) {
    ASSERT_EQ(Run({"register", DSO_RVT8800_PATH}).status, 0);
    const ToolResult r = Run({"doctor", "--sim"});
    EXPECT_EQ(r.status, 0) << r.out;
    const size_t at = r.out.find("registered plug-ins");
    ASSERT_NE(at, std::string::npos) << r.out;
    EXPECT_NE(r.out.find(DSO_RVT8800_PATH, at), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("    loads", at), std::string::npos) << r.out;
}

#if !defined(_WIN32)

TEST_F(Doctor, NamesTheLibrariesTriedWhenThereIsNone) {
    for (const char* name : zvds::kVisaLibraryNames) {
        if (void* library = dlopen(name, RTLD_NOW | RTLD_LOCAL)) {
            dlclose(library);
            GTEST_SKIP() << "this machine has a VISA library: " << name;
        }
    }
    const ToolResult r = Run({"doctor"});
    EXPECT_EQ(r.status, 1);
    std::string tried = "VISA library: none found; tried";
    for (const char* name : zvds::kVisaLibraryNames) {
        tried += std::string(" ") + name;
    }
    EXPECT_NE(r.out.find(tried + "\n"), std::string::npos) << r.out;
}

TEST_F(Doctor, StoreThatCannotBeWrittenAndPluginThatDoesNotLoad) {
    // A store by hand, with an entry whose file is gone.
    std::filesystem::create_directories(dir_ + "/registry");
    std::ofstream(dir_ + "/registry/machine.reg")
        << "ZVDS Registry 1\n\n"
           "[HKEY_LOCAL_MACHINE\\Software\\Morvane\\Lumetra\\1.0\\Vesk\\Scopes\\Gone]\n"
           "\"DllPath\"=\""
        << dir_ << "/gone.so\"\n";
    ToolResult r = Run({"doctor", "--sim"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("  Gone  " + dir_ + "/gone.so\n    does not load: "), std::string::npos)
        << r.out;

    ztest::SetEnvironment("ZVDS_REGISTRY_DIR", "/proc/zvds-no-store");
    r = Run({"doctor", "--sim"});
    EXPECT_NE(r.out.find("registry store: /proc/zvds-no-store/machine.reg\n    not writable: "),
              std::string::npos)
        << r.out;
}

#endif

}  // namespace
