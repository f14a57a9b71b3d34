// The generic matcher behind the instruments that are all queries and state,
// on a made-up table that uses every kind of entry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Control.h"
#include "TableInstrument.h"

namespace {

// True only for a non-empty run of decimal digits, so "200" is accepted as a range while "2e3" and
// "" are not.
bool IsDigits(const std::string& value) {
    return !value.empty() && value.find_first_not_of("0123456789") == std::string::npos;
}

class Meter : public zsim::TableInstrument {
public:
    Meter() : TableInstrument(MeterTable()) { SetIdentity("METER 1"); }

protected:
    // Only channel "A" has a block, made of "#" and the current range, so after "RANGE 200" the
    // reply to "DUMP A" is "#200". Any other channel returns false, and the meter then sends
    // nothing.
    bool RecordReply(const std::string& channel, std::string& block) const override {
        if (channel != "A") {
            return false;
        }
        block = "#" + PropertyValue("range");
        return true;
    }

private:
    static Table MeterTable() {
        Table table;
        table.identityQuery = "ID?";
        table.lineEnd = "\r\n";
        table.recordQuery = "DUMP ";
        // From the steps below, each entry reads as name, set prefix, query, reply format with %
        // for the value, allowed values, validator and start value. An empty prefix makes an entry
        // query-only, as status shows, and an empty query makes it set-only, as label shows.
        table.properties = {
            {"mode", "MODE ", "MODE?", "MODE %\r\n", {"AC", "DC"}, nullptr, "DC"},
            {"range", "RANGE ", "RANGE?", "%\r\n", {}, IsDigits, "10"},
            {"label", "LABEL ", "", "", {}, nullptr, ""},
            {"status", "", "STB?", "%\r\n", {}, nullptr, "0"},
        };
        return table;
    }
};

// What the meter sends for one message: its replies, "|" after a block.
std::string Exchange(Meter& meter, const std::string& message) {
    // Every reply queued by this one message is drained. A block reply is followed by "|" so that
    // a step can tell a block from a text reply.
    meter.Receive(message);
    std::string sent;
    zsim::Instrument::Reply reply;
    while (meter.TakeReply(reply)) {
        sent += reply.bytes + (reply.block ? "|" : "");
    }
    return sent;
}

TEST(TableInstrument, AnswersAndSetsAsItsTableSays) {
    Meter meter;
    struct Step {
        const char* message;
        const char* sent;
    } const steps[] = {
        {"ID?\n", "METER 1\r\n"},
        {"MODE?\n", "MODE DC\r\n"},
        {"MODE AC\n", ""},
        {"MODE?", "MODE AC\r\n"},
        {"MODE XX\n", ""},  // not a value it takes
        {"MODE?\r\n", "MODE AC\r\n"},
        {"RANGE 200\n", ""},
        {"RANGE 2e3\n", ""},  // not of its form
        {"RANGE?\n", "200\r\n"},
        {"LABEL any text\n", ""},
        {"STB?\n", "0\r\n"},
        {"STB 5\n", ""},  // read-only
        {"DUMP A\n", "#200|"},
        {"DUMP B\n", ""},  // no block, no answer
        {"FOO?\n", ""},
        {"mode?\n", ""},  // matched as written
        {"\n", ""},
    };
    // All steps run on one meter, so each step sees the state the earlier steps left. "MODE?"
    // after "MODE AC" answers AC, and the refused "MODE XX" leaves the mode at AC.
    for (const Step& s : steps) {
        EXPECT_EQ(Exchange(meter, s.message), s.sent) << s.message;
    }
    EXPECT_EQ(meter.PropertyValue("mode"), "AC");
    EXPECT_EQ(meter.PropertyValue("label"), "any text");
    EXPECT_EQ(meter.PropertyValue("status"), "0");
    EXPECT_EQ(meter.PropertyValue("nothing"), "");
    // Every message logs one command, including the ignored and the empty ones, so the count
    // equals the number of steps. Entry 5 is "MODE?", with its "\r\n" removed.
    EXPECT_EQ(meter.Commands().size(), sizeof(steps) / sizeof(steps[0]));
    EXPECT_EQ(meter.Commands()[5], "MODE?");
}

TEST(TableInstrument, PanelSettingsAndIdentityReplies) {
    Meter meter;
    // SetProperty skips the table's checks: status has no set prefix and OHMS is not an allowed
    // mode, yet both are taken. Only a name the table lacks fails.
    EXPECT_TRUE(meter.SetProperty("status", "8"));
    EXPECT_TRUE(meter.SetProperty("mode", "OHMS"));  // the panel is not the setter
    EXPECT_FALSE(meter.SetProperty("volume", "11"));
    EXPECT_EQ(Exchange(meter, "STB?\n"), "8\r\n");
    EXPECT_EQ(Exchange(meter, "MODE?\n"), "MODE OHMS\r\n");
    meter.SetIdentity("METER 2");
    EXPECT_EQ(Exchange(meter, "ID?\n"), "METER 2\r\n");
    meter.SetIdentityReply("garbage");  // sent as it is
    EXPECT_EQ(Exchange(meter, "ID?\n"), "garbage");
    EXPECT_FALSE(meter.SetRecord("A", {1, 2}));  // records come from RecordReply only
}

TEST(TableInstrument, CommandsAreLoggedWhileTheSimulatorRecords) {
    // A reset at both ends keeps this test's recording flag and log from reaching other tests.
    zsim::Reset();
    Meter meter;
    meter.Receive("MODE?\n");
    // "RANGE?" is received while recording is off, so it is not logged. The trailing blank of
    // "STB? \r\n" is dropped from the logged text.
    zsim::SetRecording(false);
    meter.Receive("RANGE?\n");
    zsim::SetRecording(true);
    meter.Receive("STB? \r\n");
    EXPECT_EQ(meter.Commands(), (std::vector<std::string>{"MODE?", "STB?"}));
    zsim::Reset();
}

}  // namespace
