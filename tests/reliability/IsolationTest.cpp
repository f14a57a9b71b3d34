// Every plug-in in one process: each keeps its own state, and one that is
// unloaded and loaded again starts afresh and works.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FamilyProfile.h"
#include "SharedLibrary.h"
#include "SimFixture.h"

namespace {

using ztest::FamilyProfile;

// All loaded here, in the order of ztest::Profiles(), and unloaded when the object goes.
struct Loaded {
    std::vector<std::unique_ptr<zhost::PluginLibrary>> plugins;
    Loaded() {
        for (const FamilyProfile* family : ztest::Profiles()) {
            plugins.emplace_back(new zhost::PluginLibrary(family->Path()));
        }
    }
};

class IsolationTest : public ztest::SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        for (const FamilyProfile* family : ztest::Profiles()) {
            zsim::AddInstrument(family->resource, family->make(false).instrument);
        }
    }

    static std::vector<uint16_t> Read(zhost::PluginLibrary& plugin, const FamilyProfile& family,
                                      int32_t handle) {
        std::vector<uint16_t> samples(static_cast<size_t>(family.points), 0);
        EXPECT_EQ(plugin.ReadWaveform(handle, family.channel, samples.data(), 0), 0)
            << family.Name();
        return samples;
    }
};

// The identification query a family declares (which the tool asks itself)
// is the one its plug-in identifies an instrument by.
TEST_F(IsolationTest, EachFamilyDeclaresTheQueryItsPluginIdentifiesBy) {
    for (const FamilyProfile* family : ztest::Profiles()) {
        zhost::PluginLibrary plugin(family->Path());
        zsim::ClearTranscript();
        int32_t handle = 0;
        ASSERT_EQ(plugin.Open(family->address, &handle), 0) << family->Name();
        plugin.Close(handle);
        const std::vector<std::string> written = ztest::WrittenTexts(zsim::Transcript());
        const std::string query = family->Family().identityQuery;
        bool sent = false;
        for (const std::string& text : written) {
            sent = sent || zsim::Instrument::CommandText(text) == query;
        }
        EXPECT_TRUE(sent) << family->Name() << " declares " << query << " but sends none";
    }
}

TEST_F(IsolationTest, EachPluginOpensItsOwnResourceManagerOnce) {
    Loaded loaded;
    const int before = zsim::DefaultRMOpenCount();
    std::vector<int32_t> handles;
    for (size_t i = 0; i < ztest::Profiles().size(); ++i) {
        int32_t handle = 0;
        ASSERT_EQ(loaded.plugins[i]->Open(ztest::Profiles()[i]->address, &handle), 0)
            << ztest::Profiles()[i]->Name();
        handles.push_back(handle);
        EXPECT_EQ(zsim::DefaultRMOpenCount(), before + static_cast<int>(i) + 1)
            << ztest::Profiles()[i]->Name() << " did not open a resource manager of its own";
    }
    // Managers are distinct sessions.
    std::vector<ViSession> managers;
    for (const zsim::CallRecord& r : ztest::Only(zsim::Transcript(), zsim::Call::OpenDefaultRM)) {
        for (ViSession seen : managers) {
            EXPECT_NE(seen, r.session);
        }
        managers.push_back(r.session);
    }
    EXPECT_EQ(managers.size(), ztest::Profiles().size());
    // A second round opens none, and each plug-in's session works on its own.
    for (size_t i = 0; i < ztest::Profiles().size(); ++i) {
        int32_t handle = 0;
        ASSERT_EQ(loaded.plugins[i]->Open(ztest::Profiles()[i]->address, &handle), 0);
        Read(*loaded.plugins[i], *ztest::Profiles()[i], handle);
        loaded.plugins[i]->Close(handle);
    }
    EXPECT_EQ(zsim::DefaultRMOpenCount(), before + static_cast<int>(ztest::Profiles().size()));
    // Closing one plug-in's session leaves the others' open.
    for (size_t i = 0; i < ztest::Profiles().size(); ++i) {
        loaded.plugins[i]->Close(handles[i]);
        for (size_t j = i + 1; j < ztest::Profiles().size(); ++j) {
            EXPECT_TRUE(zsim::IsOpen(static_cast<ViSession>(handles[j])));
        }
    }
}

// A plug-in that remembers the model it identified last keeps that to itself:
// the others' opens, reads and attempts on its instrument leave its channel
// list as it was.
TEST_F(IsolationTest, ThePluginsRememberedModelIsItsAlone) {
    Loaded loaded;
    size_t checked = 0;
    for (size_t f = 0; f < ztest::Profiles().size(); ++f) {
        const FamilyProfile& remembering = *ztest::Profiles()[f];
        const ztest::RememberedModel* remembered = remembering.rememberedModel;
        if (remembered == nullptr) {
            continue;
        }
        SCOPED_TRACE(remembering.Name());
        ++checked;
        zhost::PluginLibrary& plugin = *loaded.plugins[f];
        // Another model on another address.
        zsim::AddInstrument(remembered->otherResource, remembered->makeOther());
        for (const char* address : {remembering.address, remembered->otherAddress}) {
            int32_t handle = 0;
            ASSERT_EQ(plugin.Open(address, &handle), 0);
            std::vector<zhost::ChannelInfo> before;
            ASSERT_EQ(plugin.Enumerate(handle, before), 0);

            // Every other plug-in opens, enumerates and reads its own instrument,
            // and tries this one too (which it refuses).
            for (size_t i = 0; i < ztest::Profiles().size(); ++i) {
                if (i == f) {
                    continue;
                }
                const FamilyProfile& family = *ztest::Profiles()[i];
                zhost::PluginLibrary& other = *loaded.plugins[i];
                int32_t own = 0;
                ASSERT_EQ(other.Open(family.address, &own), 0);
                std::vector<zhost::ChannelInfo> channels;
                EXPECT_EQ(other.Enumerate(own, channels), 0);
                Read(other, family, own);
                other.Close(own);
                int32_t stranger = 0;
                EXPECT_NE(other.Open(address, &stranger), 0) << family.Name();
                other.Close(stranger);
            }

            std::vector<zhost::ChannelInfo> after;
            ASSERT_EQ(plugin.Enumerate(handle, after), 0);
            EXPECT_EQ(after, before) << address;
            EXPECT_EQ(after.size(), address == std::string(remembering.address)
                                        ? remembered->channels
                                        : remembered->otherChannels);
            plugin.Close(handle);
        }
    }
    EXPECT_GT(checked, 0u) << "no family remembers its model";
}

TEST_F(IsolationTest, UnloadedAndLoadedAgainEachPluginStartsAfreshAndWorks) {
    for (const FamilyProfile* each : ztest::Profiles()) {
        const FamilyProfile& family = *each;
        SCOPED_TRACE(family.Name());
        std::vector<uint16_t> first;
        for (int round = 0; round < 2; ++round) {
            // Not loaded by anyone else here, so unloading really unloads it.
            ASSERT_FALSE(zhost::IsLoaded(family.Path())) << "still loaded before round " << round;
            const int managers = zsim::DefaultRMOpenCount();
            {
                zhost::PluginLibrary plugin(family.Path());
                if (family.rememberedModel != nullptr) {
                    // Fresh state: before any open the list of no model yet.
                    std::vector<zhost::ChannelInfo> channels;
                    EXPECT_EQ(plugin.Enumerate(0, channels), 0);
                    EXPECT_EQ(channels.size(), family.rememberedModel->freshChannels);
                }
                int32_t handle = 0;
                ASSERT_EQ(plugin.Open(family.address, &handle), 0);
                // A fresh copy has no resource manager yet and opens one.
                EXPECT_EQ(zsim::DefaultRMOpenCount(), managers + 1);
                const std::vector<uint16_t> samples = Read(plugin, family, handle);
                if (round == 0) {
                    first = samples;
                } else {
                    EXPECT_EQ(samples, first);
                }
                EXPECT_EQ(plugin.Close(handle), 0);
                EXPECT_FALSE(zsim::IsOpen(static_cast<ViSession>(handle)));
            }
        }
        ASSERT_FALSE(zhost::IsLoaded(family.Path())) << "not unloaded";
    }
}

}  // namespace
