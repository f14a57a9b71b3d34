// A test with a fresh simulated bench, and helpers to read its transcript.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Control.h"
#include "ScriptedInstrument.h"
#include "Untouched.h"

namespace ztest {

class SimTest : public ::testing::Test {
protected:
    void SetUp() override { zsim::Reset(); }
    void TearDown() override { zsim::Reset(); }
};

// The transcript reduced to lines such as "viWrite \"*IDN?\"" or
// "viSetAttribute 0x3FFF001A=10000", for exact comparisons.
std::vector<std::string> Dialogue(const std::vector<zsim::CallRecord>& records);
// Only the records of one kind of call.
std::vector<zsim::CallRecord> Only(const std::vector<zsim::CallRecord>& records, zsim::Call call);
// The bytes of every write among the first `before` records (all of them by
// default), whether it reached the instrument or failed.
std::vector<std::string> WrittenTexts(const std::vector<zsim::CallRecord>& records,
                                      size_t before = static_cast<size_t>(-1));

}  // namespace ztest
