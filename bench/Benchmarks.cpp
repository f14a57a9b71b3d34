// The cost of every plug-in of the family list against simulated instruments
// that answer at once: each waveform read beside the same dialogue made
// directly on the simulator's VISA functions, each conversion beside a memcpy
// of the same reply, open plus enumeration, and the heap allocations of each.
// A summary of the medians against the targets closes the run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchmarkFamily.h"
#include "Control.h"
#include "Counting.h"
#include "DemoBench.h"
#include "PluginLibrary.h"
#include "VisaCalls.h"
#include "ZvdsFamilies.h"

namespace {

// A deliverable of the family list with its benchmark entry.
struct Family {
    std::string name;  // the deliverable
    std::string path;  // where the build put it
    // Never null in a Family that ListFamilies returns, so the benchmarks dereference it without
    // checking.
    const zbench::BenchmarkFamily* bench;
};

// Every family of the list, in its order; empty when one has no benchmark entry.
std::vector<Family> ListFamilies() {
    std::vector<Family> families;
    for (const zvds_families::Family& f : zvds_families::kFamilies) {
        const zbench::BenchmarkFamily* bench = zbench::FindBenchmarkFamily(f.shortName);
        if (bench == nullptr) {
            std::fprintf(stderr, "no benchmark entry for %s\n", f.shortName);
            // One missing entry empties the whole list rather than dropping that family, and main
            // then exits with 1, so a family without a benchmark entry stops the run instead of
            // vanishing from the summary.
            return {};
        }
        // The name is the build target; benchmarks are registered as kind plus this name and
        // SummaryReporter looks figures up the same way, so the two must agree.
        families.push_back({f.target, std::string(ZVDS_PLUGIN_DIR "/") + f.fileName, bench});
    }
    return families;
}

// Filled once in main(), before any benchmark is registered.
std::vector<Family> g_families;

// Scope adds the demo instrument at kResource and hands kAddress to the plug-in's Open, and every
// benchmark needs that open to succeed.
const char* const kResource = "GPIB0::7";
const char* const kAddress = "DEV7";

// Loaded once, as the host loads them.
zhost::PluginLibrary& PluginOf(const Family& family) {
    // Keyed by family name and never cleared, so each plug-in library is constructed once for the
    // whole run and every Scope of that family shares it.
    static std::map<std::string, std::unique_ptr<zhost::PluginLibrary>> plugins;
    std::unique_ptr<zhost::PluginLibrary>& plugin = plugins[family.name];
    if (!plugin) {
        plugin.reset(new zhost::PluginLibrary(family.path));
    }
    return *plugin;
}

// A fresh instrument of the family at DEV7, opened through the plug-in.
class Scope {
public:
    // The simulator is reset before the instrument is added, so whatever an earlier benchmark left
    // in it does not carry over; callers must check opened before using handle.
    explicit Scope(const Family& family) : plugin(PluginOf(family)) {
        zsim::Reset();
        zsim::AddInstrument(kResource, zsim::MakeDemoInstrument(family.bench->address));
        opened = plugin.Open(kAddress, &handle) == 0;
    }
    ~Scope() {
        plugin.Close(handle);
        zsim::Reset();
    }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

    // A reference into PluginOf's map, which lives for the whole run.
    zhost::PluginLibrary& plugin;
    int32_t handle = 0;
    bool opened = false;
};

// One waveform read by the plug-in, after a first one, with its VISA calls as the simulator saw
// them. Empty when the read failed or did not reach the simulator.
std::vector<zsim::CallRecord> RecordRead(Scope& scope, const Family& family,
                                         std::vector<uint16_t>& samples) {
    // The first binary read leaves the termination character on for the
    // text replies that follow: record a read of the steady state.
    scope.plugin.ReadWaveform(scope.handle, family.bench->channel, samples.data(), 0);
    // The transcript is cleared and recording switched on only around the second read, so the
    // dialogue holds exactly one steady-state read's calls.
    zsim::SetRecording(true);
    zsim::ClearTranscript();
    const int32_t result =
        scope.plugin.ReadWaveform(scope.handle, family.bench->channel, samples.data(), 0);
    std::vector<zsim::CallRecord> dialogue = zsim::Transcript();
    zsim::SetRecording(false);
    if (result != 0) {
        dialogue.clear();
    }
    return dialogue;
}

// The largest reply of a dialogue: the waveform.
std::string WaveformReply(const std::vector<zsim::CallRecord>& dialogue) {
    std::string reply;
    for (const zsim::CallRecord& r : dialogue) {
        // Only a strictly larger reply replaces the kept one, so of reads of 12, 4000 and 12 bytes
        // the 4000-byte one is returned, and of equal sizes the first.
        if (r.call == zsim::Call::Read && r.data.size() > reply.size()) {
            reply = r.data;
        }
    }
    return reply;
}

// The largest count any read asked for, not the largest reply: Baseline sizes its single buffer
// with it, so each replayed viRead gets at least the room the plug-in gave it.
size_t LargestReadCount(const std::vector<zsim::CallRecord>& dialogue) {
    size_t count = 0;
    for (const zsim::CallRecord& r : dialogue) {
        if (r.call == zsim::Call::Read && r.count > count) {
            count = r.count;
        }
    }
    return count;
}

// Makes the recorded calls again, with the same arguments and the same
// buffer sizes. With `check`, false when a status or a reply differs.
bool Replay(const std::vector<zsim::CallRecord>& dialogue, uint8_t* buffer, bool check) {
    // One buffer serves every read, so it must hold the largest recorded count.
    for (const zsim::CallRecord& r : dialogue) {
        ViStatus status = VI_SUCCESS;
        ViUInt32 n = 0;
        switch (r.call) {
            case zsim::Call::Write:
                status = viWrite(r.session, reinterpret_cast<ViConstBuf>(r.data.data()),
                                 static_cast<ViUInt32>(r.data.size()), &n);
                break;
            case zsim::Call::Read:
                status = viRead(r.session, buffer, r.count, &n);
                // The recorded reply is compared with the n bytes just received, so a reply of
                // another length fails as well as one with other bytes.
                if (check && r.data.compare(0, std::string::npos,
                                            reinterpret_cast<const char*>(buffer), n) != 0) {
                    return false;
                }
                break;
            case zsim::Call::SetAttribute:
                status = viSetAttribute(r.session, r.attribute, r.value);
                break;
            case zsim::Call::GetAttribute: {
                // The value fetched is thrown away; only the status is checked.
                ViAttrState value = 0;
                status = viGetAttribute(r.session, r.attribute, &value);
                break;
            }
            // Any other kind of record ends the replay with false, which Baseline reports as a
            // dialogue that does not replay.
            default:
                return false;  // a read opens and closes nothing
        }
        // Without check, statuses and replies are ignored, so Baseline's timed loop pays for the
        // calls alone.
        if (check && status != r.status) {
            return false;
        }
    }
    return true;
}

// Allocations between two points, per iteration, as counters.
void ReportAllocations(benchmark::State& state, const zbench::Allocations& before) {
    // kAvgIterations divides each difference by the iteration count: 3000 allocations over 1000
    // iterations report 3. What the simulator's VISA functions allocate is counted apart as
    // sim_allocs.
    const zbench::Allocations after = zbench::CountedAllocations();
    state.counters["allocs"] = benchmark::Counter(static_cast<double>(after.ours - before.ours),
                                                  benchmark::Counter::kAvgIterations);
    state.counters["sim_allocs"] =
        benchmark::Counter(static_cast<double>(after.simulator - before.simulator),
                           benchmark::Counter::kAvgIterations);
}

void ReadWaveform(benchmark::State& state, const Family* family) {
    Scope scope(*family);
    std::vector<uint16_t> samples(family->bench->points);
    // Taken before the two warm-up reads, so the check below can see whether they allocated
    // anything on the simulator's side.
    const zbench::Allocations start = zbench::CountedAllocations();
    if (!scope.opened || RecordRead(scope, *family, samples).empty()) {
        state.SkipWithError("the plug-in cannot open or read the simulated instrument");
        return;
    }
    // An unchanged simulator count means the plug-in's VISA calls did not pass through this
    // program's functions (VisaShim.cpp), so the split between allocs and sim_allocs would not
    // hold.
    if (zbench::CountedAllocations().simulator == start.simulator) {
        state.SkipWithError("the plug-in's VISA calls do not pass the counting functions");
        return;
    }
    int32_t failed = 0;
    // Taken after the warm-up reads, so the first read and the recording are left out of allocs.
    const zbench::Allocations before = zbench::CountedAllocations();
    for (auto _ : state) {
        // Statuses are ORed, so any nonzero one survives the loop; the loop runs to its end and
        // the error is reported once afterwards.
        failed |=
            scope.plugin.ReadWaveform(scope.handle, family->bench->channel, samples.data(), 0);
    }
    ReportAllocations(state, before);
    if (failed != 0) {
        state.SkipWithError("a waveform read failed");
    }
}

void Baseline(benchmark::State& state, const Family* family) {
    Scope scope(*family);
    std::vector<uint16_t> samples(family->bench->points);
    const std::vector<zsim::CallRecord> dialogue =
        scope.opened ? RecordRead(scope, *family, samples) : std::vector<zsim::CallRecord>();
    // Zero bytes when nothing was recorded; the empty check below then skips before Replay ever
    // touches the buffer.
    std::vector<uint8_t> buffer(LargestReadCount(dialogue));
    // The checked replay shows that the simulator still gives the recorded statuses and replies
    // before the unchecked replay is timed.
    if (dialogue.empty() || !Replay(dialogue, buffer.data(), true)) {
        state.SkipWithError("the recorded dialogue does not replay with the same replies");
        return;
    }
    const zbench::Allocations before = zbench::CountedAllocations();
    for (auto _ : state) {
        Replay(dialogue, buffer.data(), false);
    }
    ReportAllocations(state, before);
    // What crosses the bus in one read: every byte written and read.
    size_t busBytes = 0;
    // Write records hold the bytes sent and read records the bytes received, so a 10-byte query
    // and a 2012-byte reply give 2022; attribute calls add nothing. The figure is for one read,
    // not averaged.
    for (const zsim::CallRecord& r : dialogue) {
        if (r.call == zsim::Call::Write || r.call == zsim::Call::Read) {
            busBytes += r.data.size();
        }
    }
    state.counters["bus_bytes"] = static_cast<double>(busBytes);
}

void Convert(benchmark::State& state, const Family* family) {
    Scope scope(*family);
    std::vector<uint16_t> samples(family->bench->points);
    const std::string reply = WaveformReply(scope.opened ? RecordRead(scope, *family, samples)
                                                         : std::vector<zsim::CallRecord>());
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(reply.data());
    // The first conversion, untimed, also proves that convert accepts this reply.
    if (reply.empty() || !family->bench->convert(bytes, reply.size(), samples.data())) {
        state.SkipWithError("no waveform reply to convert");
        return;
    }
    // DoNotOptimize here and ClobberMemory in the loop keep the compiler from dropping conversions
    // whose samples nothing reads.
    benchmark::DoNotOptimize(samples.data());
    bool ok = true;
    for (auto _ : state) {
        ok &= family->bench->convert(bytes, reply.size(), samples.data());
        benchmark::ClobberMemory();
    }
    // Iterations times the reply size gives a throughput directly comparable with Memcpy's, which
    // copies the same reply.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * reply.size()));
    state.counters["bytes"] = static_cast<double>(reply.size());
    if (!ok) {
        state.SkipWithError("a conversion failed");
    }
}

// The same recorded reply as Convert, copied byte for byte, so the summary's ratio sets the
// conversion against a plain copy of identical input.
void Memcpy(benchmark::State& state, const Family* family) {
    Scope scope(*family);
    std::vector<uint16_t> samples(family->bench->points);
    const std::string reply = WaveformReply(scope.opened ? RecordRead(scope, *family, samples)
                                                         : std::vector<zsim::CallRecord>());
    if (reply.empty()) {
        state.SkipWithError("no waveform reply to copy");
        return;
    }
    std::vector<char> copy(reply.size());
    benchmark::DoNotOptimize(copy.data());
    for (auto _ : state) {
        std::memcpy(copy.data(), reply.data(), reply.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * reply.size()));
    state.counters["bytes"] = static_cast<double>(reply.size());
}

// Shared by OpenEnumerate and Enumerate: zeroed before each loop and divided by the iterations
// through kAvgIterations, so it reads as channels per enumeration.
int32_t g_channels = 0;

int32_t ZVDS_STDCALL CountChannel(const char*, int32_t) {
    ++g_channels;
    return 1;
}

// ZVDS_Open and ZVDS_EnumValidChannels, then ZVDS_Close so that sessions do
// not pile up in the simulator.
void OpenEnumerate(benchmark::State& state, const Family* family) {
    Scope scope(*family);  // the resource manager is open from here on
    if (!scope.opened) {
        state.SkipWithError("the plug-in cannot open the simulated instrument");
        return;
    }
    zsim::SetRecording(false);
    int32_t failed = 0;
    g_channels = 0;
    const zbench::Allocations before = zbench::CountedAllocations();
    for (auto _ : state) {
        int32_t handle = 0;
        // A fresh handle each iteration, apart from scope.handle, so two sessions are open during
        // the loop; Close runs even when Open failed.
        failed |= scope.plugin.Open(kAddress, &handle);
        failed |= scope.plugin.EnumValidChannels(handle, CountChannel);
        scope.plugin.Close(handle);
    }
    ReportAllocations(state, before);
    state.counters["channels"] =
        benchmark::Counter(static_cast<double>(g_channels), benchmark::Counter::kAvgIterations);
    if (failed != 0) {
        state.SkipWithError("an open or enumeration failed");
    }
}

void Enumerate(benchmark::State& state, const Family* family) {
    Scope scope(*family);
    if (!scope.opened) {
        state.SkipWithError("the plug-in cannot open the simulated instrument");
        return;
    }
    zsim::SetRecording(false);
    int32_t failed = 0;
    g_channels = 0;
    const zbench::Allocations before = zbench::CountedAllocations();
    for (auto _ : state) {
        // Reuses the Scope's session, so only enumeration is timed; set against OpenEnumerate it
        // shows what open and close add.
        failed |= scope.plugin.EnumValidChannels(scope.handle, CountChannel);
    }
    ReportAllocations(state, before);
    state.counters["channels"] =
        benchmark::Counter(static_cast<double>(g_channels), benchmark::Counter::kAvgIterations);
    if (failed != 0) {
        state.SkipWithError("an enumeration failed");
    }
}

// The console output, then the medians of the runs set against the targets.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    // OO_Tabular prints the user counters as table columns.
    SummaryReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // Only the median aggregate, or the single run when there are no repetitions, enters
            // the summary; means, deviations and the separate repetitions are skipped.
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            if (run.error_occurred || !(median || single)) {
                continue;
            }
            // Keyed by the registered name, such as ReadWaveform/ plus the target, so Get can find
            // it by kind and family.
            Figure& f = m_figures[run.run_name.function_name];
            // The CPU time is in run.time_unit; dividing by that unit's multiplier gives seconds
            // and times 1e9 nanoseconds, so 12.5 at microseconds becomes 12.5 / 1e6 * 1e9 = 12500
            // ns.
            f.ns = run.GetAdjustedCPUTime() * 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
            auto allocs = run.counters.find("allocs");
            // -1 marks a run without an allocation counter; Convert and Memcpy report none.
            f.allocs = allocs == run.counters.end() ? -1 : allocs->second.value;
            auto bytes = run.counters.find("bytes");
            f.bytes = bytes == run.counters.end() ? 0 : bytes->second.value;
            f.valid = true;
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf(
            "\nMedians (CPU time) against the targets\n"
            "%-12s %10s %10s %9s %4s %7s %4s %7s %7s %9s %9s %6s %4s\n",
            "plug-in", "read us", "base us", "ours us", "<2", "allocs", "ok", "enum/a", "open/a",
            "conv ns", "copy ns", "ratio", "<=3");
        for (const Family& family : g_families) {
            const Figure& read = Get("ReadWaveform/", family);
            const Figure& base = Get("Baseline/", family);
            const Figure& conv = Get("Convert/", family);
            const Figure& copy = Get("Memcpy/", family);
            const Figure& enumerate = Get("Enumerate/", family);
            const Figure& open = Get("OpenEnumerate/", family);
            // A family is left out only when none of its six benchmarks left a figure; partly
            // filtered families still print, with zeros for what did not run.
            if (!(read.valid || base.valid || conv.valid || copy.valid || enumerate.valid ||
                  open.valid)) {
                continue;  // not run (a filter)
            }
            // Our part of a read in microseconds: 14200 ns for the plug-in's read against 12900 ns
            // for the replayed dialogue gives 1.30, which meets the under-2 target.
            const double ours = (read.ns - base.ns) / 1000.0;
            // Without a copy time the ratio is 0 rather than a division by zero; its verdict is
            // '-' because copy.valid is false.
            const double ratio = copy.ns > 0 ? conv.ns / copy.ns : 0;
            // Each verdict is '-' when a figure it needs is missing and otherwise 'yes' or 'NO';
            // allocs is checked against the family's maxAllocations.
            std::printf(
                "%-12s %10.2f %10.2f %9.2f %4s %7.2f %4s %7.2f %7.2f %9.1f %9.1f %6.2f %4s\n",
                family.name.c_str(), read.ns / 1000.0, base.ns / 1000.0, ours,
                Verdict(read.valid && base.valid, ours < 2.0), read.allocs,
                Verdict(read.valid, read.allocs <= family.bench->maxAllocations), enumerate.allocs,
                open.allocs, conv.ns, copy.ns, ratio,
                Verdict(conv.valid && copy.valid, ratio <= 3.0));
        }
        std::fflush(stdout);
    }

private:
    // valid stays false for a name no run reported; allocs -1 and bytes 0 stand for absent
    // counters.
    struct Figure {
        bool valid = false;
        double ns = 0;
        double allocs = -1;
        double bytes = 0;
    };

    // operator[] inserts a default, invalid Figure for a name not seen, so the returned reference
    // is always usable.
    const Figure& Get(const char* kind, const Family& family) {
        return m_figures[std::string(kind) + family.name];
    }
    static const char* Verdict(bool measured, bool met) {
        return !measured ? "-" : met ? "yes" : "NO";
    }

    std::map<std::string, Figure> m_figures;
};

// Six benchmarks per family; each gets a pointer into g_families, so that vector must not be
// resized after this.
void RegisterAll() {
    typedef void (*BenchFn)(benchmark::State&, const Family*);
    const struct {
        const char* kind;
        BenchFn fn;
    } kinds[] = {
        {"ReadWaveform/", ReadWaveform},
        {"Baseline/", Baseline},
        {"Convert/", Convert},
        {"Memcpy/", Memcpy},
        {"OpenEnumerate/", OpenEnumerate},
        {"Enumerate/", Enumerate},
    };
    for (const Family& family : g_families) {
        for (const auto& kind : kinds) {
            benchmark::RegisterBenchmark((std::string(kind.kind) + family.name).c_str(), kind.fn,
                                         &family);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Resolves the simulator's functions before any plug-in is loaded or anything is timed,
    // aborting if one is missing.
    zbench::BindSimulatorVisa();
    g_families = ListFamilies();
    if (g_families.empty()) {
        return 1;
    }
    RegisterAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    // Prints the usual table as runs finish, then the summary in Finalize once all have run.
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
