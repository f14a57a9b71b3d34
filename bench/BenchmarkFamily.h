// What the benchmarks need of a family beyond the generated family list: the
// instrument of the simulated bench they read, its channel, the samples a
// read delivers, the allocation target of one read and the plug-in's
// conversion alone. Each family keeps its entry in its own plug-in folder
// (<Prefix>Benchmark.cpp), which registers it at start-up.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zbench {

// The plug-in's conversion on a whole waveform reply; true on success.
typedef bool (*ConvertFn)(const uint8_t* reply, size_t received, uint16_t* samples);

struct BenchmarkFamily {
    const char* shortName;  // as the family list has it
    const char* address;    // the instrument of the demo bench (sim/DemoBench.h)
    const char* channel;    // the channel read
    size_t points;          // samples a read delivers
    int maxAllocations;     // the target for one waveform read
    ConvertFn convert;
    // Channels for the tool's long capture runs ("C1,C2"), for a family whose
    // simulated instrument keeps no history of what it receives, so that
    // what grows is the tool's; null otherwise.
    const char* longRunChannels;
};

// The entry of a family; null when none registered.
const BenchmarkFamily* FindBenchmarkFamily(const char* shortName);

// A static one per family registers its entry.
class RegisterBenchmarkFamily {
public:
    explicit RegisterBenchmarkFamily(const BenchmarkFamily& family);
};

}  // namespace zbench
