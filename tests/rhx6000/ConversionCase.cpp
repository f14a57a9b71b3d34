// The RHX6000 conversion beside its plainest form (ConversionCases.h).
#include "ConversionCases.h"
#include "Messages.h"
#include "Rhx6000Conversion.h"

namespace {

// RHX6000: 1024 one-byte codes, x 16.
int32_t Reference(const uint8_t* reply, size_t received, uint16_t* samples) {
    if (received < 1024) {
        return zvds::kMsgBadResponse;
    }
    for (size_t i = 0; i < 1024; ++i) {
        samples[i] = static_cast<uint16_t>(reply[i] * 16);
    }
    return 0;
}

}  // namespace

ZTEST_CONVERSION_CASE(
    rhx6000, ztest::FixedLengthCase(ztest::TrueOrBadResponse<zvds::rhx6000::ConvertWaveform>,
                                    Reference, 1024, 1024));
