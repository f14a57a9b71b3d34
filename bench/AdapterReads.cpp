// A waveform read over the simulated GPIB adapter beside the same read
// in-process, for every family of the list: zvds read of the family's bench
// channel, run as a user runs it, --sim against --visa prologix with the
// adapter served in this program on a pseudo-terminal and on TCP.
//
// Per capture (the span of the CSV's capture times over the captures after
// the first, so that the open and the channel list are left out): the time,
// and from the adapter's own counts the bytes between host and adapter
// against the data bytes on the GPIB bus; what a capture costs beyond its
// bytes is the difference. The simulated adapter moves bytes at once, so the
// time beyond the in-process read is the library's and the link's.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "BenchmarkFamily.h"
#include "ToolProcess.h"
#include "ZvdsFamilies.h"
#include "prologix/AdapterServer.h"

namespace {

constexpr int kCaptures = 41;

struct Served {
    const char* name;
    std::unique_ptr<zsim::AdapterServer> server;
};

std::vector<Served> g_served;  // "pty", "tcp"

struct Counts {
    size_t link = 0;
    size_t bus = 0;
};

Counts CountsOf(zsim::AdapterServer& server) {
    Counts c;
    server.WithAdapter([&](zsim::SimulatedAdapter& a) {
        c.link = a.BytesFromHost() + a.BytesToHost();
        c.bus = a.BusBytes();
    });
    return c;
}

// Milliseconds from the second capture's time to the last one's, over the
// captures between: "2026-12-11T14:05:09.250Z" in the CSV's time column.
double MsPerCapture(const std::string& csv) {
    std::ifstream in(csv);
    std::string line;
    do {
        std::getline(in, line);  // comments, then the header
    } while (!line.empty() && line[0] == '#');
    std::map<long, double> first;  // capture -> its time of day in ms
    while (std::getline(in, line)) {
        std::istringstream cells(line);
        std::string capture, time;
        std::getline(cells, capture, ',');
        std::getline(cells, time, ',');
        int h = 0, m = 0;
        double s = 0;
        if (time.size() > 11 && sscanf(time.c_str() + 11, "%d:%d:%lfZ", &h, &m, &s) == 3) {
            first.emplace(atol(capture.c_str()), ((h * 60 + m) * 60 + s) * 1000.0);
        }
    }
    if (first.size() < 3) {
        return -1;
    }
    return (first.rbegin()->second - std::next(first.begin())->second) /
           static_cast<double>(first.size() - 2);
}

std::vector<std::string> ReadArguments(const zbench::BenchmarkFamily& family, int captures,
                                       const std::string& csv, bool adapter) {
    std::vector<std::string> arguments = {
        "read",    family.shortName,         family.address, family.channel,
        "--count", std::to_string(captures), "-o",           csv};
    arguments.push_back(adapter ? "--visa" : "--sim");
    if (adapter) {
        arguments.push_back("prologix");
    }
    return arguments;
}

// One iteration: the whole command with kCaptures captures. Over the adapter
// a run of one capture comes first, so that the bytes of a capture are the
// difference over the captures after the first.
void Read(benchmark::State& state, const zbench::BenchmarkFamily* family, Served* served) {
    const std::string csv = (std::filesystem::temp_directory_path() /
                             ("zvds-adapter-bench-" + std::to_string(getpid()) + ".csv"))
                                .string();
    const std::string where = served ? served->server->Where() : "";
    std::vector<std::string> environment;
    if (served) {
        environment.push_back("ZVDS_PROLOGIX=" + where);
    }
    double ms = 0;
    double link = 0, bus = 0;
    bool ok = true;
    for (auto _ : state) {
        state.PauseTiming();
        Counts zero, one;
        if (served) {
            zero = CountsOf(*served->server);
            ok = ok && zbench::RunTool(ReadArguments(*family, 1, csv, true), environment) >= 0;
            one = CountsOf(*served->server);
        }
        state.ResumeTiming();
        ok = ok && zbench::RunTool(ReadArguments(*family, kCaptures, csv, served != nullptr),
                                   environment) >= 0;
        state.PauseTiming();
        if (served) {
            const Counts all = CountsOf(*served->server);
            const double first = static_cast<double>(one.link - zero.link);
            link = (static_cast<double>(all.link - one.link) - first) / (kCaptures - 1);
            bus = (static_cast<double>(all.bus - one.bus) - (one.bus - zero.bus)) / (kCaptures - 1);
        }
        ms = MsPerCapture(csv);
        state.ResumeTiming();
    }
    unlink(csv.c_str());
    if (!ok || ms < 0) {
        state.SkipWithError("zvds read failed");
        return;
    }
    state.counters["capture_ms"] = ms;
    if (served) {
        state.counters["link_bytes"] = link;
        state.counters["bus_bytes"] = bus;
        state.counters["beyond"] = link - bus;
    }
}

}  // namespace

int main(int argc, char** argv) {
    const char* links[] = {"pty", "tcp"};
    for (const char* link : links) {
        zsim::AdapterServer::Options options;
        options.tcp = std::string(link) == "tcp";
        auto server = std::make_unique<zsim::AdapterServer>();
        std::string error;
        if (!server->Start(options, error)) {
            std::fprintf(stderr, "cannot serve the simulated adapter on %s: %s\n", link,
                         error.c_str());
            return 1;
        }
        g_served.push_back({link, std::move(server)});
    }
    for (const zvds_families::Family& f : zvds_families::kFamilies) {
        const zbench::BenchmarkFamily* family = zbench::FindBenchmarkFamily(f.shortName);
        if (family == nullptr) {
            std::fprintf(stderr, "no benchmark entry for %s\n", f.shortName);
            return 1;
        }
        benchmark::RegisterBenchmark(
            ("AdapterRead/" + std::string(f.shortName) + "/in-process").c_str(), Read, family,
            nullptr)
            ->Iterations(3)
            ->Unit(benchmark::kMillisecond);
        for (Served& served : g_served) {
            benchmark::RegisterBenchmark(
                ("AdapterRead/" + std::string(f.shortName) + "/" + served.name).c_str(), Read,
                family, &served)
                ->Iterations(3)
                ->Unit(benchmark::kMillisecond);
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
