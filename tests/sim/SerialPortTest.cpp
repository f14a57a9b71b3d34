// The simulator's serial port is a byte stream, as a real one is: what the
// instrument sent waits until it is read, whatever is written meanwhile.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "SimFixture.h"
#include "VisaBinding.h"

namespace {

using namespace zvds;

class SerialPortTest : public ztest::SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        auto scripted = std::make_shared<zsim::ScriptedInstrument>();
        scripted->On("A?", "1\n");
        scripted->On("B?", "22\n");
        zsim::AddSerialInstrument("ASRL7", scripted, zsim::Terminator::Lf);
        ASSERT_GE(visa::OpenDefaultRM(&rm_), VI_SUCCESS);
        ASSERT_GE(visa::Open(rm_, "ASRL7::INSTR", VI_NO_LOCK, 0, &vi_), VI_SUCCESS);
    }
    void TearDown() override {
        visa::Close(rm_);
        SimTest::TearDown();
    }

    void Write(const std::string& text) {
        ViUInt32 written = 0;
        ASSERT_EQ(visa::Write(vi_, reinterpret_cast<ViConstBuf>(text.data()),
                              static_cast<ViUInt32>(text.size()), &written),
                  VI_SUCCESS);
    }
    std::string Read(ViUInt32 count, ViStatus& status) {
        std::string bytes(count, '\0');
        ViUInt32 got = 0;
        status = visa::Read(vi_, reinterpret_cast<ViBuf>(&bytes[0]), count, &got);
        bytes.resize(got);
        return bytes;
    }

    ViSession rm_ = 0, vi_ = 0;
};

TEST_F(SerialPortTest, TwoQueriesWithoutAReadBetweenGiveBothReplies) {
    Write("A?\n");
    Write("B?\n");
    // A read by line (the default END_IN) takes one reply at a time.
    ViStatus status = VI_SUCCESS;
    EXPECT_EQ(Read(64, status), "1\n");
    EXPECT_EQ(status, VI_SUCCESS_TERM_CHAR);
    EXPECT_EQ(Read(64, status), "22\n");
    EXPECT_EQ(status, VI_SUCCESS_TERM_CHAR);
    // Nothing more: a read that wants more than arrived times out.
    EXPECT_EQ(Read(1, status), "");
    EXPECT_EQ(status, VI_ERROR_TMO);

    // Read by count, the two replies are one stream.
    Write("B?\n");
    Write("A?\n");
    ASSERT_GE(visa::SetAttribute(vi_, VI_ATTR_ASRL_END_IN, VI_ASRL_END_NONE), VI_SUCCESS);
    EXPECT_EQ(Read(5, status), "22\n1\n");
    EXPECT_EQ(status, VI_SUCCESS_MAX_CNT);
    EXPECT_EQ(zsim::PendingSerialInput("ASRL7"), 0u);
}

}  // namespace
