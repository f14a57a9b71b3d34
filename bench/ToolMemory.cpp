// The host tool's memory over a long capture run: zvds read with --count N,
// run as a user runs it, and its peak resident size (the child's own
// getrusage figure). Captures are written as they come, so the peak must not
// grow with N.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "BenchmarkFamily.h"
#include "ToolProcess.h"
#include "ZvdsFamilies.h"

namespace {

std::map<long, long> g_peakKb;  // the highest peak seen for each capture count

struct LongRun {
    std::string shortName;
    std::string address;
    std::string channels;  // as -C takes them
};

// The first family of the list whose benchmark entry names channels for long runs.
LongRun FindLongRun() {
    for (const zvds_families::Family& f : zvds_families::kFamilies) {
        const zbench::BenchmarkFamily* bench = zbench::FindBenchmarkFamily(f.shortName);
        if (bench != nullptr && bench->longRunChannels != nullptr) {
            return {f.shortName, bench->address, bench->longRunChannels};
        }
    }
    return {};
}

void ReadCaptures(benchmark::State& state) {
    const long count = state.range(0);
    // The channels of the family whose simulated instrument keeps no history
    // of what it receives (the other models keep every message, for the
    // tests), so what grows here is the tool's; CSV to /dev/null.
    const LongRun run = FindLongRun();
    if (run.shortName.empty()) {
        state.SkipWithError("no family's benchmark entry names channels for long runs");
        return;
    }
    const std::vector<std::string> arguments = {
        "read",  run.shortName, run.address,           "-C", run.channels,
        "--sim", "--count",     std::to_string(count), "-o", "/dev/null"};
    long peak = 0;
    for (auto _ : state) {
        peak = zbench::RunTool(arguments);
        if (peak < 0) {
            state.SkipWithError("zvds read failed");
            return;
        }
    }
    state.counters["captures"] = static_cast<double>(count);
    state.counters["peak_kB"] = static_cast<double>(peak);
    g_peakKb[count] = std::max(g_peakKb[count], peak);
}

BENCHMARK(ReadCaptures)
    ->Arg(10)
    ->Arg(1000)
    ->Arg(10000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_peakKb.size() > 1) {
        const long first = g_peakKb.begin()->second, last = g_peakKb.rbegin()->second;
        std::printf("\nzvds read peak memory: %ld kB at %ld captures, %ld kB at %ld captures: %s\n",
                    first, g_peakKb.begin()->first, last, g_peakKb.rbegin()->first,
                    last <= first + 1024 ? "flat (target met)" : "GROWS (target not met)");
    }
    return 0;
}
