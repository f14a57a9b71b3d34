/*
 * Binds the LeCroy conversion and its reference loop to the fuzz plug-in's hooks, with the
 * family's sample count.
 */
#include "ConversionReferences.h"
#include "FuzzPlugin.h"
#include "LeCroyConversion.h"
#include "Messages.h"

namespace zfuzz {

const size_t kPoints = zvds::lc9350::kSamples;

int32_t Convert(const uint8_t* reply, size_t size, uint16_t* samples) {
    return zvds::lc9350::ConvertWaveformReply(reply, size, samples);
}

int32_t Reference(const uint8_t* reply, size_t size, uint16_t* samples) {
    return zref::Lc9350(reply, size, samples);
}

// A point count of zero zeroes every sample before returning kMsgNoSuchChannel, so only that
// failure may have written.
bool MayWriteOnFailure(int32_t result) {
    return result == zvds::kMsgNoSuchChannel;
}

}  // namespace zfuzz
