// One family of the RHX dialect as a table: how its model is checked, how its
// channels are found, how it is paused, which commands set up a transfer and
// how the block becomes samples. RhxFamilyDialogue runs the steps over it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "RhxDialect.h"

namespace zvds {
namespace rhx {

// How the instrument tells which channels hold a trace.
enum class ChannelRule {
    kEachAnsweringOn,  // ScanChannels: "<name>?" per name, offered on "ON"
    kByVerticalMode,   // ChooseByVerticalMode: one "VMODE?" decides
};

struct ChannelTable {
    ChannelRule rule;
    const char* const* names;
    size_t count;
    int32_t points;  // samples announced for every channel
};

// The run-state query and the two pause commands; all null for a family
// whose pause state is left alone.
struct PauseCommands {
    const char* query;  // answered "ON" when paused
    const char* on;
    const char* off;
};

// Turns the received block into the host's samples; false, with the samples
// untouched, when the block is short.
using ConvertBlock = bool (*)(const uint8_t* reply, size_t received, uint16_t* samples);

struct FamilyTable {
    ModelId model;
    ChannelTable channels;
    PauseCommands pause;
    // Sent in order after the pause query and before the pause.
    const char* const* setup;
    size_t setupCount;
    size_t blockBytes;  // requested by count in one binary read
    ConvertBlock convert;
};

}  // namespace rhx
}  // namespace zvds
