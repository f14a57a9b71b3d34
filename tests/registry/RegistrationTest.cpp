// DllRegisterServer and DllUnregisterServer of every plug-in that is built,
// loaded as an installer loads them, with the store read back whole.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "PluginCases.h"
#include "PluginLibrary.h"
#include "Registry.h"
#include "RegistryTest.h"

namespace fs = std::filesystem;

namespace {

using ztest::AllKeys;
using ztest::InChild;
using ztest::ReadBytes;

using ztest::PluginCase;

// Built once before any test runs, in the order PluginCases gives: the test plug-in at index 0,
// then each family. ConcurrencyTest relies on that order, since child i loads kPlugins[i].
const std::vector<PluginCase> kPlugins = ztest::PluginCases();

// Every family a host may find.
std::vector<std::string> AllFamilies() {
    // Collects the family key names in kPlugins order, the test plug-in's own family included.
    // UnregisteringLeavesTheOtherFamilies skips the parameter's family by comparing names.
    std::vector<std::string> families;
    for (const PluginCase& c : kPlugins) {
        families.push_back(c.family);
    }
    return families;
}

// kBase and kScopesSub joined by one backslash give kScopes. The Windows test checks that
// CRegistry's m_strKey is composed this way.
const char kBase[] = "Software\\Morvane";
const char kScopesSub[] = "Lumetra\\1.0\\Vesk\\Scopes\\";
const std::string kScopes = "Software\\Morvane\\Lumetra\\1.0\\Vesk\\Scopes";
// Every key above a family key, in the order the tests expect AllKeys to list them. The tests
// compare whole vectors, so one extra or missing parent fails them.
const std::vector<std::string> kParents = {
    "Software",
    "Software\\Morvane",
    "Software\\Morvane\\Lumetra",
    "Software\\Morvane\\Lumetra\\1.0",
    "Software\\Morvane\\Lumetra\\1.0\\Vesk",
    kScopes,
};

// REG_SZ data is stored with its terminating NUL, so expected bytes get exactly one. For example,
// Text("/a.so") is 6 bytes.
std::string Text(const std::string& s) {
    return s + std::string(1, '\0');
}

// Writes an entry as a plug-in would, for families whose plug-in is not loaded.
void Enter(const std::string& family, const std::string& path) {
    // The ASSERT_EQ here returns only from this helper, not from the calling test, so a failed
    // write shows up as a failure while the test keeps running.
    CRegistry key(kScopesSub + family, 0, HKEY_LOCAL_MACHINE, kBase, REG_OPTION_NON_VOLATILE);
    ASSERT_EQ(key.SetValue("DllPath", path), ERROR_SUCCESS);
}

// Takes its argument by value, so the caller's vector keeps its order. Comparisons after sorting
// do not rely on the order ListSubKeys returns.
std::vector<std::string> Sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

class RegistrationTest : public ztest::RegistryTest,
                         public ::testing::WithParamInterface<PluginCase> {
protected:
    // The base fixture's set-up runs before the plug-in is loaded. A missing export stops the test
    // here, before any body calls through a null pointer.
    void SetUp() override {
        RegistryTest::SetUp();
        plugin_ = std::make_unique<zhost::PluginLibrary>(GetParam().path);
        ASSERT_NE(plugin_->RegisterServer, nullptr);
        ASSERT_NE(plugin_->UnregisterServer, nullptr);
    }

    std::string FamilyKey() const { return kScopes + "\\" + GetParam().family; }

    // Holds the loaded plug-in for the whole test and releases it when the fixture is destroyed.
    std::unique_ptr<zhost::PluginLibrary> plugin_;
};

// After one registration the store must hold exactly the parent chain plus this family's key, in
// that order, with DllPath as its only value.
TEST_P(RegistrationTest, RegisterWritesExactlyItsKey) {
    EXPECT_EQ(plugin_->RegisterServer(), 0);
    std::vector<std::string> expected = kParents;
    expected.push_back(FamilyKey());
    EXPECT_EQ(AllKeys(), expected);
    std::vector<std::string> names;
    ASSERT_EQ(zvds::registry::ListValues(FamilyKey(), names), ERROR_SUCCESS);
    EXPECT_EQ(names, std::vector<std::string>{"DllPath"});
    DWORD type = REG_NONE;
    const std::string data = ReadBytes(FamilyKey(), "DllPath", &type);
    EXPECT_EQ(type, REG_SZ);
    // The entry is the path the plug-in was loaded from, plus one NUL. A 20-character path gives
    // 21 bytes, which the size check restates.
    EXPECT_EQ(data, Text(GetParam().path));
    EXPECT_EQ(data.size(), GetParam().path.size() + 1);
}

TEST_P(RegistrationTest, RegisteringAgainOverwritesThePath) {
    // A stale entry is written first. Both registrations must replace its data and leave a single
    // value rather than a second one.
    Enter(GetParam().family, "/old/place/plugin.so");
    EXPECT_EQ(plugin_->RegisterServer(), 0);
    EXPECT_EQ(plugin_->RegisterServer(), 0);
    std::vector<std::string> names;
    ASSERT_EQ(zvds::registry::ListValues(FamilyKey(), names), ERROR_SUCCESS);
    EXPECT_EQ(names, std::vector<std::string>{"DllPath"});
    EXPECT_EQ(ReadBytes(FamilyKey(), "DllPath"), Text(GetParam().path));
}

TEST_P(RegistrationTest, UnregisteringWhatWasNeverRegisteredLeavesTheParents) {
    // Unregistering with no family key present still returns 0, and the parent chain must remain.
    EXPECT_EQ(plugin_->UnregisterServer(), 0);
    EXPECT_EQ(AllKeys(), kParents);
}

// Every other family gets its own fake path, so a deletion that went too far, or data that moved
// between keys, would show up below.
TEST_P(RegistrationTest, UnregisteringLeavesTheOtherFamilies) {
    std::vector<std::string> others;
    for (const std::string& family : AllFamilies()) {
        if (family != GetParam().family) {
            others.push_back(family);
            Enter(family, "/opt/other/" + family + ".so");
        }
    }
    ASSERT_EQ(plugin_->RegisterServer(), 0);
    // Scopes must then hold one key per other family plus this plug-in's own.
    ASSERT_EQ(AllKeys(kScopes).size(), others.size() + 1);

    EXPECT_EQ(plugin_->UnregisterServer(), 0);
    std::vector<std::string> left;
    ASSERT_EQ(zvds::registry::ListSubKeys(kScopes, left), ERROR_SUCCESS);
    // Both sides are sorted because the listing order of sub keys is not what is being tested.
    EXPECT_EQ(Sorted(left), Sorted(others));
    for (const std::string& family : others) {
        EXPECT_EQ(ReadBytes(kScopes + "\\" + family, "DllPath"),
                  Text("/opt/other/" + family + ".so"));
    }
}

// Each instance is named by its build target, as PrintTo in PluginCases.h prints it.
INSTANTIATE_TEST_SUITE_P(Plugins, RegistrationTest, ::testing::ValuesIn(kPlugins),
                         [](const ::testing::TestParamInfo<PluginCase>& info) {
                             return info.param.target;
                         });

// ---- a store that cannot be written ----

struct Fault {
    // Names the instance in test output.
    const char* what;
    // Runs on the store directory after the seed entry is written and the store size is measured.
    void (*prepare)(const std::string& dir);
    // Checked after prepare. If the directory is still writable, the case is skipped.
    bool needsUnwritableDirectory;  // root writes anyway: skipped then
    // When set, the lambda caps the size of any file it writes at the seeded store's size.
    bool fullDisk;
};

void PrintTo(const Fault& f, std::ostream* out) {
    *out << f.what;
}

// CorruptStore leaves a header and an unclosed key line. StoreIsADirectory puts a directory where
// the file was. DirectoryCannotBeMade points the layer's directory variable below the store file,
// so the path runs through a regular file. DiskFull relies only on fullDisk. ReadOnlyDirectory
// removes write permission.
const Fault kFaults[] = {
    {"CorruptStore",
     [](const std::string& dir) {
         fs::remove(dir + "/machine.reg");
         std::ofstream(dir + "/machine.reg") << "ZVDS Registry 1\n[HKEY_LOCAL_MACHINE\\Soft\n";
     },
     false, false},
    {"StoreIsADirectory",
     [](const std::string& dir) {
         fs::remove(dir + "/machine.reg");
         fs::create_directory(dir + "/machine.reg");
     },
     false, false},
    {"DirectoryCannotBeMade",
     [](const std::string& dir) {
         setenv(zvds::registry::kDirectoryVariable, (dir + "/machine.reg/below").c_str(), 1);
     },
     false, false},
    {"DiskFull", [](const std::string&) {}, false, true},
    {"ReadOnlyDirectory", [](const std::string& dir) { chmod(dir.c_str(), 0555); }, true, false},
};

class FaultTest : public ztest::RegistryTest, public ::testing::WithParamInterface<Fault> {};

TEST_P(FaultTest, ExportsGiveZeroAndTheStoreStaysAsItWas) {
    const Fault& fault = GetParam();
    // Sorts after the test family, so a cut new store would differ from the old one.
    Enter("Zz Another Family", "/opt/another.so");
    // Measured after the seed entry, so this size is the limit the DiskFull case applies.
    const auto storeSize = fs::file_size(StoreFile());
    fault.prepare(dir_);
    // The skip comes after prepare because the permission change must already be in place to test
    // it.
    if (fault.needsUnwritableDirectory && access(dir_.c_str(), W_OK) == 0) {
        GTEST_SKIP() << "this user can write into a read-only directory";
    }
    const auto before = Snapshot();

    // Outcome codes: 1 means an export returned nonzero, 2 means the key could still be opened,
    // and 0 means both exports returned 0 yet opening the key failed with a null handle.
    const int outcome = InChild([&] {
        if (fault.fullDisk) {
            // No new file may grow beyond the old store.
            signal(SIGXFSZ, SIG_IGN);
            // Soft and hard limits both equal the old store size. A rewrite that adds the test
            // family must grow past that size, so it cannot complete.
            const rlimit limit = {static_cast<rlim_t>(storeSize), static_cast<rlim_t>(storeSize)};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        zhost::PluginLibrary plugin(DSO_TEST_PATH);
        // The exports report success even though nothing could be stored. Only the CRegistry check
        // below sees the failure.
        if (plugin.RegisterServer() != 0 || plugin.UnregisterServer() != 0) {
            return 1;
        }
        CRegistry key(std::string(kScopesSub) + "ZVDS Test Plug-in", 0, HKEY_LOCAL_MACHINE, kBase,
                      REG_OPTION_NON_VOLATILE);
        // The failure is there for whoever looks at the status.
        return (key.m_lResult != ERROR_SUCCESS && key.m_hKey == nullptr) ? 0 : 2;
    });
    EXPECT_EQ(outcome, 0);
    // The whole directory must match its state before the call, so no partial or temporary file
    // may be left behind.
    EXPECT_EQ(Snapshot(), before);
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultTest, ::testing::ValuesIn(kFaults),
                         [](const ::testing::TestParamInfo<Fault>& info) {
                             return std::string(info.param.what);
                         });

// ---- several installers at once ----

using ConcurrencyTest = ztest::RegistryTest;

TEST_F(ConcurrencyTest, FiveProcessesRegisteringAtOnceLoseNoEntry) {
    constexpr int kProcesses = 5;
    constexpr int kKeysEach = 10;
    const size_t pluginCount = kPlugins.size();
    // The children block on reading this pipe until every write end is closed. Then the read
    // returns 0 and they all start together.
    int gate[2];
    ASSERT_EQ(pipe(gate), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < kProcesses; ++i) {
        const pid_t child = fork();
        if (child == 0) {
            // Each child closes its own copy of the write end. Otherwise its own copy would keep
            // the pipe open and the read would never return.
            close(gate[1]);
            char c;
            // A read interrupted by a signal is retried. Any other result, including end of file,
            // releases the child.
            while (read(gate[0], &c, 1) < 0 && errno == EINTR) {
            }
            // One plug-in through its export, then more keys to meet the others.
            int failures = 0;
            // Only the first min(kProcesses, plugin count) children load a plug-in. The rest only
            // write their own keys.
            if (static_cast<size_t>(i) < pluginCount) {
                void* plugin = dlopen(kPlugins[i].path.c_str(), RTLD_NOW | RTLD_LOCAL);
                auto reg = plugin != nullptr
                               ? reinterpret_cast<int32_t (*)()>(dlsym(plugin, "DllRegisterServer"))
                               : nullptr;
                // A missing library, a missing export or a nonzero return each count as one
                // failure.
                failures += (reg == nullptr || reg() != 0);
            }
            for (int j = 0; j < kKeysEach; ++j) {
                const std::string name = "Family " + std::to_string(i) + "-" + std::to_string(j);
                CRegistry key(kScopesSub + name, 0, HKEY_LOCAL_MACHINE, kBase, 0);
                failures += key.m_lResult != ERROR_SUCCESS;
                failures += key.SetValue("DllPath", "/opt/" + name) != ERROR_SUCCESS;
            }
            // _exit skips the atexit handlers, static destructors and stdio flushing the child
            // inherited from the test process. The exit status is the only result the parent
            // reads.
            _exit(failures == 0 ? 0 : 1);
        }
        ASSERT_GT(child, 0);
        children.push_back(child);
    }
    close(gate[0]);
    // Closing the parent's write end closes the last one, so all five reads return together.
    close(gate[1]);  // all of them go now
    for (const pid_t child : children) {
        int status = 0;
        // Each child is reaped, and any nonzero or abnormal exit fails the test.
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    std::vector<std::string> families;
    ASSERT_EQ(zvds::registry::ListSubKeys(kScopes, families), ERROR_SUCCESS);
    // Expected sub keys: one per loaded plug-in plus kKeysEach per process. With 3 plug-ins that
    // is 3 + 5 × 10 = 53, and with 8 only 5 are loaded, giving 55.
    const size_t plugins = std::min(pluginCount, static_cast<size_t>(kProcesses));
    EXPECT_EQ(families.size(), plugins + kProcesses * kKeysEach);
    for (size_t i = 0; i < plugins; ++i) {
        EXPECT_EQ(ReadBytes(kScopes + "\\" + kPlugins[i].family, "DllPath"),
                  Text(kPlugins[i].path));
    }
    for (int i = 0; i < kProcesses; ++i) {
        for (int j = 0; j < kKeysEach; ++j) {
            const std::string name = "Family " + std::to_string(i) + "-" + std::to_string(j);
            EXPECT_EQ(ReadBytes(kScopes + "\\" + name, "DllPath"), Text("/opt/" + name));
        }
    }
    // Nothing but the store and its lock is left behind.
    EXPECT_EQ(Snapshot().size(), 2u);
}

// ---- the module path ----

struct Placement {
    const char* what;
    // The child changes into the plug-in's directory and opens it as "./libdso_test.so".
    bool relative;         // loaded as "./name" from its own directory
    // Components of 100 'd's are appended to the directory until its length reaches this value.
    size_t minimumLength;  // of the plug-in's directory
};

void PrintTo(const Placement& p, std::ostream* out) {
    *out << p.what;
}

const Placement kPlacements[] = {
    {"LoadedByARelativeName", true, 0},
    {"PathLongerThanTheEntryHolds", false, 300},
};

class ModulePathTest : public ztest::RegistryTest,
                       public ::testing::WithParamInterface<Placement> {};

TEST_P(ModulePathTest, EntryHoldsTheFullPathCutTo262Characters) {
    // canonical removes links and dot components, so the expected path is exactly the one built
    // here. For example, a 40-character dir_ gives 44, then 145, 246 and 347 characters before the
    // loop stops at 300.
    std::string dir = fs::canonical(dir_).string() + "/lib";
    while (dir.size() < GetParam().minimumLength) {
        dir += "/" + std::string(100, 'd');
    }
    fs::create_directories(dir);
    const std::string file = dir + "/libdso_test.so";
    fs::copy_file(DSO_TEST_PATH, file);

    const bool relative = GetParam().relative;
    EXPECT_EQ(InChild([&] {
                  // The child changes directory itself, so the parent's working directory stays as
                  // it was. A failed chdir returns 3.
                  if (relative && chdir(dir.c_str()) != 0) {
                      return 3;
                  }
                  void* plugin = dlopen(relative ? "./libdso_test.so" : file.c_str(), RTLD_NOW);
                  auto reg =
                      plugin != nullptr
                          ? reinterpret_cast<int32_t (*)()>(dlsym(plugin, "DllRegisterServer"))
                          : nullptr;
                  // A failed dlopen or a missing export returns 4. Otherwise the export's own
                  // status is returned, and 0 is expected.
                  return reg != nullptr ? reg() : 4;
              }),
              0);
    // For the relative load, the short absolute path survives the cut whole, which shows "./" was
    // resolved to the full path. For the long load, only the first 262 characters are stored.
    EXPECT_EQ(ReadBytes(kScopes + "\\ZVDS Test Plug-in", "DllPath"), Text(file.substr(0, 262)));
}

INSTANTIATE_TEST_SUITE_P(Placements, ModulePathTest, ::testing::ValuesIn(kPlacements),
                         [](const ::testing::TestParamInfo<Placement>& info) {
                             return std::string(info.param.what);
                         });

}  // namespace
