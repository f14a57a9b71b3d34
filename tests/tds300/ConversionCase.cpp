// The TDS300 conversion beside its plainest form (ConversionCases.h).
#include "ConversionCases.h"
#include "Messages.h"
#include "Tds300Conversion.h"

namespace {

// TDS300: "#41000" (not examined), then 1000 one-byte codes, x 16.
int32_t Reference(const uint8_t* reply, size_t received, uint16_t* samples) {
    if (received < 6 + 1000) {
        return zvds::kMsgBadResponse;
    }
    for (size_t i = 0; i < 1000; ++i) {
        samples[i] = static_cast<uint16_t>(reply[6 + i] * 16);
    }
    return 0;
}

}  // namespace

ZTEST_CONVERSION_CASE(tds300,
                      ztest::FixedLengthCase(ztest::TrueOrBadResponse<zvds::tds300::ConvertCurve>,
                                             Reference, 1000, 1006));
