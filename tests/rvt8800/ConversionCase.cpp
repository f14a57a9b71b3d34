// The RVT8800/8800U conversion beside its plainest form (ConversionCases.h).
#include "ConversionCases.h"
#include "Messages.h"
#include "Rvt8800Conversion.h"

namespace {

// RVT8800/8800U: 4096 bytes; sample i is 4 x the sum of bytes 4i .. 4i+3.
int32_t Reference(const uint8_t* reply, size_t received, uint16_t* samples) {
    if (received < 4096) {
        return zvds::kMsgBadResponse;
    }
    for (size_t i = 0; i < 1024; ++i) {
        unsigned sum = 0;
        for (size_t k = 0; k < 4; ++k) {
            sum += reply[4 * i + k];
        }
        samples[i] = static_cast<uint16_t>(4 * sum);
    }
    return 0;
}

}  // namespace

ZTEST_CONVERSION_CASE(rvt8800,
                      ztest::FixedLengthCase(ztest::TrueOrBadResponse<zvds::rvt8800::ConvertBytes>,
                                             Reference, 1024, 4096));
