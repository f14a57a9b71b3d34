// The RHX4402A/4403A conversion beside its plainest form (ConversionCases.h).
#include "ConversionCases.h"
#include "Messages.h"
#include "Rhx4402Conversion.h"

namespace {

// RHX4402A/4403A: 1024 words, most significant byte first, taken as they are.
int32_t Reference(const uint8_t* reply, size_t received, uint16_t* samples) {
    if (received < 2048) {
        return zvds::kMsgBadResponse;
    }
    for (size_t i = 0; i < 1024; ++i) {
        samples[i] = static_cast<uint16_t>(reply[2 * i] * 256 + reply[2 * i + 1]);
    }
    return 0;
}

}  // namespace

ZTEST_CONVERSION_CASE(rhx4402,
                      ztest::FixedLengthCase(ztest::TrueOrBadResponse<zvds::rhx4402::ConvertWords>,
                                             Reference, 1024, 2048));
