/*
 * Binds the rvt8800 byte conversion and its reference loop to the fuzz plug-in's hooks, with the
 * family's sample count.
 */
#include "ConversionReferences.h"
#include "FuzzPlugin.h"
#include "Messages.h"
#include "Rvt8800Conversion.h"

namespace zfuzz {

const size_t kPoints = zvds::rvt8800::kSamples;

int32_t Convert(const uint8_t* reply, size_t size, uint16_t* samples) {
    // True becomes 0, false kMsgBadResponse.
    return zvds::rvt8800::ConvertBytes(reply, size, samples) ? 0 : zvds::kMsgBadResponse;
}

int32_t Reference(const uint8_t* reply, size_t size, uint16_t* samples) {
    return zref::Rvt8800(reply, size, samples);
}

// No failure of this conversion may leave samples written.
bool MayWriteOnFailure(int32_t) {
    return false;
}

}  // namespace zfuzz
