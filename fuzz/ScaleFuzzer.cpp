// One family's scale dialogue under the fuzzer (the family named by
// ZVDS_FUZZ_SCALE): its parse of the reply over exactly the bytes given,
// copied into a heap buffer of their size so that a read past them is
// caught, and, where a scale comes out, the samples turned into volts and
// seconds, the input's bytes taken as samples too.
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ChannelVolts.h"
#include "FuzzCheck.h"
#include "ScaleReason.h"

namespace zvds_scales {
extern const zvds::ScaleDialogue ZVDS_FUZZ_SCALE;
}

namespace {

const zvds::ScaleDialogue& Dialogue() {
    return zvds_scales::ZVDS_FUZZ_SCALE;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::unique_ptr<uint8_t[]> reply(new uint8_t[size == 0 ? 1 : size]);
    if (size > 0) {
        memcpy(reply.get(), data, size);
    }
    zvds::InstrumentScale scale;
    std::string reason;
    if (!Dialogue().parse(size == 0 ? nullptr : reply.get(), size, scale, reason)) {
        zfuzz::Require(!reason.empty(), "a refused reply without its reason");
        zfuzz::Require(reason.find('\n') == std::string::npos, "a reason of more than one line");
        return 0;
    }
    zfuzz::Require(zvds::scale_reason::IsFinite(scale), "a scale that is not finite");
    zfuzz::Require(scale.voltsPerCode != 0 && scale.secondsPerPoint > 0, "a scale of no size");
    // Every value at every place, and the input's own bytes as samples.
    std::vector<uint16_t> samples;
    for (size_t i = 0; i + 1 < size && samples.size() < 2048; i += 2) {
        samples.push_back(static_cast<uint16_t>(data[i] | (data[i + 1] << 8)));
    }
    for (uint32_t v = 0; v < 4096 && samples.size() < 4096 + 2048; v += 7) {
        samples.push_back(static_cast<uint16_t>(v));
    }
    for (size_t i = 0; i < samples.size(); ++i) {
        zvds::SamplePoints points;
        if (Dialogue().sample(scale, i, samples[i], points)) {
            zfuzz::Require(points.code >= 0 && points.code <= 255, "a code off the 8-bit scale");
            zfuzz::Require(points.first <= points.last && points.last < scale.points,
                           "a sample of points that were not sent");
        }
    }
    zvds::SamplePoints far;
    zfuzz::Require(!Dialogue().sample(scale, static_cast<size_t>(-1), 0, far),
                   "a sample far beyond the points");
    const zvds_tool::ChannelVolts volts = zvds_tool::ApplyScale(Dialogue(), scale, samples);
    zfuzz::Require(volts.known && volts.volts.size() == samples.size() &&
                       volts.seconds.size() == samples.size(),
                   "volts and seconds not one a sample");
    return 0;
}
