// Every plug-in loaded in one process and used from several threads at
// once, each thread with its own instruments and handles. Every sample read
// is compared with what that thread's instrument holds, so a reply that went
// to the wrong session, or state that leaked from one thread to another,
// shows as a wrong value; ThreadSanitizer sees the races themselves.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "FamilyProfile.h"
#include "SimFixture.h"

namespace {

constexpr int kThreads = 4;
constexpr int kRounds = 12;
constexpr size_t kBufferSamples = 1024 + 16;  // the guard after the samples must stay
constexpr uint16_t kFill = 0xABCD;

using ztest::FamilyProfile;

// One instrument of one family at one address, and what reading it must give.
struct Rig : ztest::Rig {
    std::string address;
};

// What one thread found wrong; read by the main thread after the join.
struct Findings {
    std::vector<std::string> errors;
    void Add(const std::string& what) {
        if (errors.size() < 20) {
            errors.push_back(what);
        }
    }
};

// One thread's work: every round opens all its instruments, enumerates each
// and reads one channel of each (a different one every round), then closes.
void Drive(const std::vector<std::unique_ptr<zhost::PluginLibrary>>& plugins,
           std::vector<Rig>& rigs, Findings& findings) {
    std::vector<uint16_t> buffer(kBufferSamples);
    const size_t count = ztest::Profiles().size();
    for (int round = 0; round < kRounds; ++round) {
        std::vector<int32_t> handles(count, 0);
        for (size_t f = 0; f < count; ++f) {
            const std::string where = std::string(ztest::Profiles()[f]->Name()) + " " +
                                      rigs[f].address + " round " + std::to_string(round) + ": ";
            const int32_t opened = plugins[f]->Open(rigs[f].address.c_str(), &handles[f]);
            if (opened != 0) {
                findings.Add(where + "open gave " + std::to_string(opened));
                handles[f] = 0;
            }
        }
        for (size_t f = 0; f < count; ++f) {
            if (handles[f] == 0) {
                continue;
            }
            const zhost::PluginLibrary& plugin = *plugins[f];
            const Rig& rig = rigs[f];
            const std::string where = std::string(ztest::Profiles()[f]->Name()) + " " +
                                      rig.address + " round " + std::to_string(round) + ": ";
            std::vector<zhost::ChannelInfo> channels;
            const int32_t enumerated = plugin.Enumerate(handles[f], channels);
            std::vector<zhost::ChannelInfo> expected;
            for (const std::string& name : rig.channels) {
                expected.push_back(zhost::ChannelInfo{name, rig.points});
            }
            if (enumerated != 0 || channels != expected) {
                findings.Add(where + "enumeration gave " + std::to_string(enumerated) + " and " +
                             std::to_string(channels.size()) + " channels");
            }

            const std::string& channel =
                rig.channels[static_cast<size_t>(round) % rig.channels.size()];
            std::fill(buffer.begin(), buffer.end(), kFill);
            const int32_t read = plugin.ReadWaveform(handles[f], channel.c_str(), buffer.data(), 0);
            const std::vector<uint16_t>& want = rig.samples.at(channel);
            size_t wrong = 0;
            for (size_t i = 0; i < want.size(); ++i) {
                wrong += buffer[i] != want[i] ? 1 : 0;
            }
            size_t guardTouched = 0;
            for (size_t i = static_cast<size_t>(rig.points); i < buffer.size(); ++i) {
                guardTouched += buffer[i] != kFill ? 1 : 0;
            }
            if (read != 0 || wrong != 0 || guardTouched != 0) {
                findings.Add(where + channel + " read gave " + std::to_string(read) + ", " +
                             std::to_string(wrong) + " wrong samples, " +
                             std::to_string(guardTouched) + " written past the end");
            }

            const std::string message = plugin.Text(1231, rig.address.c_str());
            if (message.find(rig.address) == std::string::npos) {
                findings.Add(where + "message without its device: " + message);
            }
        }
        for (size_t f = 0; f < count; ++f) {
            if (handles[f] != 0 && plugins[f]->Close(handles[f]) != 0) {
                findings.Add(std::string(ztest::Profiles()[f]->Name()) + " close failed");
            }
        }
    }
}

class ConcurrencyTest : public ztest::SimTest {};

TEST_F(ConcurrencyTest, ThreadsWithTheirOwnInstrumentsReadOnlyTheirOwnSamples) {
    std::vector<std::unique_ptr<zhost::PluginLibrary>> plugins;
    for (const FamilyProfile* family : ztest::Profiles()) {
        plugins.push_back(std::make_unique<zhost::PluginLibrary>(family->Path()));
    }
    // The transcript of thousands of calls is not looked at here.
    zsim::SetRecording(false);

    std::vector<std::vector<Rig>> rigs(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        const int count = static_cast<int>(ztest::Profiles().size());
        for (int f = 0; f < count; ++f) {
            const int primary = 1 + t * count + f;
            Rig rig;
            static_cast<ztest::Rig&>(rig) =
                ztest::Profiles()[static_cast<size_t>(f)]->makeRig(t * 5 + f);
            rig.address = "DEV" + std::to_string(primary);
            zsim::AddInstrument("GPIB0::" + std::to_string(primary), rig.instrument);
            rigs[t].push_back(std::move(rig));
        }
    }

    std::vector<Findings> findings(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back(Drive, std::cref(plugins), std::ref(rigs[t]), std::ref(findings[t]));
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    zsim::SetRecording(true);

    for (int t = 0; t < kThreads; ++t) {
        for (const std::string& error : findings[t].errors) {
            ADD_FAILURE() << "thread " << t << ": " << error;
        }
    }
    // Every session was closed, and the instruments that pause for a
    // transfer run again afterwards.
    EXPECT_EQ(zsim::OpenInstrumentSessions(), 0);
    for (int t = 0; t < kThreads; ++t) {
        for (const Rig& rig : rigs[t]) {
            if (rig.paused) {
                EXPECT_FALSE(rig.paused()) << rig.address;
            }
        }
    }
}

}  // namespace
