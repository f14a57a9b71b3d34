// Bad input at the exports, one table over every plug-in: every row gives
// a defined result in each plug-in, crashes nothing, leaves the host's buffer
// alone when it fails and leaves a good session usable.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "FamilyProfile.h"
#include "SimFixture.h"

namespace {

using ztest::FamilyProfile;

using ztest::kUntouched;
// Each row gets a buffer of 1056 samples; the row loop checks that every sample from the family's
// point count up to the end stays kUntouched, so a write past the point count is caught.
constexpr size_t kSamples = 1024 + 32;
// Passed as the handle in the "never a session" rows; Close must still give 0 for it, while
// Enumerate and ReadWaveform expect 1230, the same as for a closed handle.
constexpr int32_t kNeverASession = 0x7FFF1234;
// Message gives GetErrMessage 1088 bytes: the text and its NUL must fit in the first 1024, and the
// 64 bytes after them must keep kGuardByte.
constexpr size_t kMessageLimit = 1024;
constexpr char kGuardByte = '\x7E';

// What one row sees: the plug-in, a good open session, a closed one.
struct Context {
    const FamilyProfile* family;
    zhost::PluginLibrary* plugin;
    // The session that stays open through all rows; after each row, a read on it must still match
    // the reference read taken before the rows.
    int32_t handle;
    // Opened and closed again before the rows, so it is a handle that once was valid.
    int32_t closed;
    // Refilled with kSamples kUntouched values before each row; Read writes into it.
    std::vector<uint16_t> buffer;
    std::string message;  // ZVDS_GetErrMessage output, up to its NUL
    // ANDed over every guard byte that Message checks, so one overwritten byte in any call leaves
    // it false until the next row resets it.
    bool guardIntact = true;
    // Counted by StopAtOnce and reset before each row; the stop-at-once row turns any count other
    // than 1 into -1.
    int callbacks = 0;
};

// The callback gets no context pointer, so StopAtOnce reaches the row's Context only through this;
// it is set just before the row loop and cleared after it.
thread_local Context* t_context = nullptr;

// Returns 0 on its first call; the row expects exactly one call, so enumeration must stop at that
// 0.
int32_t ZVDS_STDCALL StopAtOnce(const char*, int32_t) {
    ++t_context->callbacks;
    return 0;
}

int32_t Read(Context& c, int32_t handle, const char* channel) {
    return c.plugin->ReadWaveform(handle, channel, c.buffer.data(), 0);
}

// ZVDS_GetErrMessage into a buffer with guard bytes after its 1024.
int32_t Message(Context& c, const char* device, int32_t number) {
    std::vector<char> out(kMessageLimit + 64, kGuardByte);
    // With a null device and number 1232, the expected text "Instrument not initialized in device
    // ." has 38 characters, so n must be 38.
    const int32_t n = c.plugin->GetErrMessage(device, number, out.data(), 0);
    for (size_t i = kMessageLimit; i < out.size(); ++i) {
        c.guardIntact = c.guardIntact && out[i] == kGuardByte;
    }
    // The NUL is looked for only within the first 1024 bytes; a text that runs past them is
    // replaced with a placeholder.
    const void* nul = memchr(out.data(), '\0', kMessageLimit);
    // std::string stops at the first NUL, so message holds exactly the characters before it; with
    // the 5000-character device, the row expects them to be cut to 1023.
    c.message = nul ? std::string(out.data()) : std::string("<no NUL within 1024 bytes>");
    // The count is that of the characters before the NUL.
    return c.message.size() == static_cast<size_t>(n) ? n : -2;
}

const std::string kLongText(100000, 'C');
const std::string kLongDevice(5000, 'D');

// A row's result: the same in every plug-in, or as the family's profile says.
struct Results {
    enum Kind { kAll, kTalks, kUnknownChannel } kind;
    int32_t n;
    // For a kTalks row with n = 1232, a family whose channels come from the instrument must give
    // 1232, and a family with a fixed list must give 0, since it needs no session.
    int32_t For(const FamilyProfile& family) const {
        switch (kind) {
            case kAll:
                return n;
            case kTalks:
                return family.channelsFromInstrument ? n : 0;
            case kUnknownChannel:
                return family.unknownChannelResult;
        }
        // Reached only if kind holds a value outside the enum.
        return -1;
    }
};
Results All(int32_t n) {
    return {Results::kAll, n};
}
// Channel lists that come from the instrument need a session; fixed ones do not.
Results TalksFails(int32_t n) {
    return {Results::kTalks, n};
}
// A channel the instrument does not know: mostly no answer comes and the read
// times out; an instrument may also ignore it and send the last one again.
const Results kUnknownChannel = {Results::kUnknownChannel, 0};

// One bad input, and the result it gives.
struct Row {
    const char* what;
    // Returns the export's result, or -1 when a side condition of the row fails, such as the
    // handle being changed, so that the mismatch shows up as a wrong result.
    int32_t (*run)(Context& c);
    Results expected;
    // Left null where only the number is checked, as in the 5000-character device row.
    const char* message = nullptr;  // the ZVDS_GetErrMessage text, where checked
};

const Row kRows[] = {
    {"ZVDS_Open with a null address",
     [](Context& c) {
         // A failed Open must leave the handle as it was; 77 is a marker that any write by the
         // export would change.
         int32_t h = 77;
         const int32_t r = c.plugin->Open(nullptr, &h);
         return h == 77 ? r : -1;
     },
     All(1220)},
    {"ZVDS_Open with a null handle pointer",
     [](Context& c) { return c.plugin->Open(c.family->address, nullptr); }, All(1220)},
    {"ZVDS_Open with both null", [](Context& c) { return c.plugin->Open(nullptr, nullptr); },
     All(1220)},
    {"ZVDS_Open with an address of 100000 characters",
     [](Context& c) {
         int32_t h = 77;
         const int32_t r = c.plugin->Open(kLongText.c_str(), &h);
         return h == 77 ? r : -1;
     },
     All(1220)},
    {"ZVDS_Open with an empty address",
     [](Context& c) {
         int32_t h = 77;
         const int32_t r = c.plugin->Open("", &h);
         return h == 77 ? r : -1;
     },
     All(1220)},
    {"ZVDS_Close on handle 0", [](Context& c) { return c.plugin->Close(0); }, All(0)},
    {"ZVDS_Close on a closed handle", [](Context& c) { return c.plugin->Close(c.closed); }, All(0)},
    {"ZVDS_Close on a number that was never a session",
     [](Context& c) { return c.plugin->Close(kNeverASession); }, All(0)},
    {"ZVDS_Close on -1", [](Context& c) { return c.plugin->Close(-1); }, All(0)},
    {"ZVDS_EnumValidChannels on handle 0",
     [](Context& c) {
         std::vector<zhost::ChannelInfo> channels;
         return c.plugin->Enumerate(0, channels);
     },
     TalksFails(1232)},
    {"ZVDS_EnumValidChannels on a closed handle",
     [](Context& c) {
         std::vector<zhost::ChannelInfo> channels;
         return c.plugin->Enumerate(c.closed, channels);
     },
     TalksFails(1230)},
    {"ZVDS_EnumValidChannels on a number that was never a session",
     [](Context& c) {
         std::vector<zhost::ChannelInfo> channels;
         return c.plugin->Enumerate(kNeverASession, channels);
     },
     TalksFails(1230)},
    {"ZVDS_EnumValidChannels with a null callback",
     [](Context& c) { return c.plugin->EnumValidChannels(c.handle, nullptr); }, All(0)},
    {"ZVDS_EnumValidChannels with a callback that stops at once",
     [](Context& c) {
         const int32_t r = c.plugin->EnumValidChannels(c.handle, StopAtOnce);
         return c.callbacks == 1 ? r : -1;
     },
     All(0)},
    {"ZVDS_ReadWaveform on handle 0", [](Context& c) { return Read(c, 0, c.family->channel); },
     All(1232)},
    {"ZVDS_ReadWaveform on a closed handle",
     [](Context& c) { return Read(c, c.closed, c.family->channel); }, All(1230)},
    {"ZVDS_ReadWaveform on a number that was never a session",
     [](Context& c) { return Read(c, kNeverASession, c.family->channel); }, All(1230)},
    {"ZVDS_ReadWaveform with a null channel", [](Context& c) { return Read(c, c.handle, nullptr); },
     All(1200)},
    {"ZVDS_ReadWaveform with a null buffer",
     [](Context& c) { return c.plugin->ReadWaveform(c.handle, c.family->channel, nullptr, 0); },
     All(1200)},
    {"ZVDS_ReadWaveform with both null",
     [](Context& c) { return c.plugin->ReadWaveform(c.handle, nullptr, nullptr, 0); }, All(1200)},
    {"ZVDS_ReadWaveform with an empty channel name",
     [](Context& c) { return Read(c, c.handle, ""); }, kUnknownChannel},
    {"ZVDS_ReadWaveform with a channel name of 100000 characters",
     [](Context& c) { return Read(c, c.handle, kLongText.c_str()); }, kUnknownChannel},
    {"ZVDS_GetErrMessage with a null output buffer",
     [](Context& c) { return c.plugin->GetErrMessage("DEV1", 1220, nullptr, 0); }, All(0)},
    {"ZVDS_GetErrMessage with a null device text",
     [](Context& c) { return Message(c, nullptr, 1232); }, All(38),
     "Instrument not initialized in device ."},
    {"ZVDS_GetErrMessage with a device text of 5000 characters",
     [](Context& c) { return Message(c, kLongDevice.c_str(), 1220); }, All(1023)},
    {"ZVDS_GetErrMessage for number 0", [](Context& c) { return Message(c, "DEV1", 0); }, All(0),
     ""},
    {"ZVDS_GetErrMessage for number -1", [](Context& c) { return Message(c, "DEV1", -1); }, All(0),
     ""},
    {"ZVDS_GetErrMessage for number 2^31-1",
     [](Context& c) { return Message(c, "DEV1", INT32_MAX); }, All(0), ""},
    {"ZVDS_GetErrMessage for number -2^31",
     [](Context& c) { return Message(c, "DEV1", INT32_MIN); }, All(0), ""},
    {"ZVDS_HasLongData with any argument",
     [](Context& c) { return c.plugin->HasLongData(INT32_MIN) | c.plugin->HasLongData(-1); },
     All(0)},
};

class BadInputTest : public ::testing::TestWithParam<const FamilyProfile*> {};

TEST_P(BadInputTest, EveryRowGivesItsResult) {
    const FamilyProfile& family = *GetParam();
    zhost::PluginLibrary& plugin = ztest::FamilyPlugin(family);
    zsim::Reset();
    // Built in its unpaused state; the simulator then serves it at the family's resource.
    ztest::GoodInstrument bench = family.make(false);
    zsim::AddInstrument(family.resource, bench.instrument);

    Context c{&family, &plugin, 0, 0, {}, {}};
    // The closed handle is made first and the good session opened after it, so the rows see one
    // closed handle and one live one.
    ASSERT_EQ(plugin.Open(family.address, &c.closed), 0);
    ASSERT_EQ(plugin.Close(c.closed), 0);
    ASSERT_EQ(plugin.Open(family.address, &c.handle), 0);
    std::vector<uint16_t> good(kSamples, kUntouched);
    // This first good read is the reference that every later read on the same handle must equal.
    ASSERT_EQ(plugin.ReadWaveform(c.handle, family.channel, good.data(), 0), 0);

    t_context = &c;
    for (const Row& row : kRows) {
        SCOPED_TRACE(std::string(family.Name()) + ": " + row.what);
        // Every row starts from the same state, so what one row leaves behind cannot pass or fail
        // the next.
        c.buffer.assign(kSamples, kUntouched);
        c.message = "<not called>";
        c.guardIntact = true;
        c.callbacks = 0;
        const int32_t result = row.run(c);
        EXPECT_EQ(result, row.expected.For(family));
        // Only a failing row must leave the buffer alone; a row that returns 0 may fill it.
        if (result != 0) {
            EXPECT_EQ(c.buffer, std::vector<uint16_t>(kSamples, kUntouched)) << "buffer touched";
        }
        // Checked even when the row succeeded, because a good read must also stop at the point
        // count.
        for (size_t i = static_cast<size_t>(family.points); i < kSamples; ++i) {
            ASSERT_EQ(c.buffer[i], kUntouched) << "sample " << i << " beyond the point count";
        }
        EXPECT_TRUE(c.guardIntact) << "ZVDS_GetErrMessage wrote beyond 1024 bytes";
        if (row.message != nullptr) {
            EXPECT_EQ(c.message, row.message);
        }
        // The good session is still there and still works.
        EXPECT_TRUE(zsim::IsOpen(static_cast<ViSession>(c.handle)));
        std::vector<uint16_t> again(kSamples, kUntouched);
        EXPECT_EQ(plugin.ReadWaveform(c.handle, family.channel, again.data(), 0), 0);
        EXPECT_EQ(again, good);
    }
    t_context = nullptr;
    // Closed before Reset, so the plug-in lets go of the session before the simulator drops it.
    plugin.Close(c.handle);
    zsim::Reset();
}

// The test runs once for each profile, under the name that ProfileParamName makes for it.
INSTANTIATE_TEST_SUITE_P(Plugins, BadInputTest, ::testing::ValuesIn(ztest::Profiles()),
                         ztest::ProfileParamName);

}  // namespace
