// The simulated RHX6000 behind a serial line: the replies to several commands
// sent at once leave in the order of the commands.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "SerialLine.h"
#include "models/Rhx6000.h"

namespace {

using zsim::SerialLine;
using zsim::Terminator;

TEST(Rhx6000SerialLineTest, RepliesOfSeveralCommandsStayInOrder) {
    auto rhx = std::make_shared<zsim::Rhx6000>();
    SerialLine line(rhx, Terminator::None);
    const std::string request = "MOD?\nWAV OUT CH1\nPAUSE?\n";
    line.FromController(request.data(), request.size());
    const std::string out = line.ToController();
    ASSERT_EQ(out.size(), 8 + 1024 + 4);
    EXPECT_EQ(out.substr(0, 8), "STORAGE\n");
    EXPECT_EQ(out.substr(8 + 1024), "OFF\n");
}

}  // namespace
