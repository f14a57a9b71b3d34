/*
 * Holds the steps shared by the RHX families: checking the "MODEL?" reply against a family's model
 * id, offering channels either by asking each one whether it is on or by the vertical mode,
 * requiring storage mode, and requesting a channel's waveform bytes. A refused model or mode is
 * raised through ThrowGpibException.
 */
#include "RhxDialect.h"

#include <cstring>
#include <string>

#include "GpibException.h"
#include "Messages.h"
#include "Query.h"
#include "ReplyText.h"

namespace zvds {
namespace rhx {

namespace {
// The model digit is the seventh character of the reply.
constexpr size_t kModelDigitIndex = 6;
// The inputs come first in a table chosen by the vertical mode.
constexpr size_t kVerticalModeInputs = 2;
}  // namespace

bool IsModel(const char* reply, size_t length, const ModelId& model) {
    const size_t prefixLength = strlen(model.prefix);
    if (length < prefixLength || memcmp(reply, model.prefix, prefixLength) != 0) {
        return false;
    }
    if (model.lowestDigit == kNoModelDigit) {
        return true;
    }
    if (length <= kModelDigitIndex) {
        return false;
    }
    // For "RHX4403A" with prefix "RHX44" and lowest digit '2', the character at index 6 is '3', so
    // it passes; "RHX4401" fails.
    return static_cast<signed char>(reply[kModelDigitIndex]) >=
           static_cast<signed char>(model.lowestDigit);
}

void Identify(CGpibDevice& device, const ModelId& model) {
    std::string reply = Query(device, "MODEL?");  // which model are you?
    TrimTrailingSpace(reply);
    if (!IsModel(reply.data(), reply.size(), model)) {
        ThrowGpibException(&device, kMsgDifferentModel);
    }
}

void ScanChannels(CGpibDevice& device, const ChannelSink& sink, const char* const* names,
                  size_t count, int32_t points) {
    std::string reply;
    for (size_t i = 0; i < count; ++i) {
        device.WriteJoined(names[i], "?");  // is this channel switched on?
        device.ReadString(reply);
        // The scan stops as soon as the sink refuses a channel.
        if (Contains(reply, "ON") && !sink.Offer(names[i], points)) {
            return;
        }
    }
}

void ChooseByVerticalMode(CGpibDevice& device, const ChannelSink& sink, const char* const* names,
                          size_t count, int32_t points) {
    const std::string mode = Query(device, "VMODE?");  // which inputs are displayed
    if (Contains(mode, "DUAL")) {
        OfferAll(sink, names, count, points);
        return;
    }
    // A single-input mode offers only the first input if the reply contains "1", and the second
    // otherwise; the reference memories from index 2 onward follow in every mode except DUAL.
    if (Contains(mode, "CH")) {
        const char* input = Contains(mode, "1") ? names[0] : names[1];
        if (!sink.Offer(input, points)) {
            return;
        }
    }
    OfferAll(sink, names + kVerticalModeInputs, count - kVerticalModeInputs, points);
}

void RequireStorageMode(CGpibDevice& device) {
    if (!Contains(Query(device, "MOD?"), "STORAGE")) {  // which acquisition mode?
        ThrowGpibException(&device, kMsgNotStorageMode);
    }
}

uint32_t RequestWaveform(CGpibDevice& device, const char* channel, uint8_t* block, int32_t size) {
    device.WriteJoined("WAV OUT ", channel);  // send this channel's waveform
    uint32_t received = 0;
    // At most size bytes go into the caller's block, and the count actually read is returned.
    device.ReadBytesCounted(block, size, received);
    return received;
}

}  // namespace rhx
}  // namespace zvds
