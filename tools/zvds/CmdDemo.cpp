// zvds demo: the tour of the simulated bench, a CSV and a plot per instrument.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include "CaptureWriter.h"
#include "Commands.h"
#include "Context.h"
#include "Families.h"
#include "Plot.h"
#include "PluginChoice.h"
#include "PluginLibrary.h"
#include "PluginSession.h"
#include "SimulatedBench.h"
#include "Waveform.h"

#if defined(_WIN32)
#include <direct.h>
// On Windows the folder is made with _mkdir, which takes no mode; elsewhere it is made with mkdir
// and mode 0777, which the process's umask narrows.
#define MakeDirectory(path) _mkdir(path)
#else
#include <sys/stat.h>
#define MakeDirectory(path) mkdir(path, 0777)
#endif

namespace zvds_tool {

namespace {

// The folder for the demo's files, relative to the working directory unless --out gives an
// absolute path.
struct DemoOptions {
    std::string dir = "zvds-demo";
};

// Creates a folder and its missing parents; false when that fails.
bool MakeDirectories(const std::string& path) {
    // Makes each prefix that ends just before a slash or backslash, then the whole path: "out/a/b"
    // makes "out", then "out/a", then "out/a/b". Starting at 1 means a leading separator never
    // yields an empty prefix. A prefix that already exists (EEXIST) is passed over, so a second
    // run into the same folder succeeds.
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/' || path[i] == '\\') {
            const std::string part = path.substr(0, i);
            if (MakeDirectory(part.c_str()) != 0 && errno != EEXIST) {
                return false;
            }
        }
    }
    return true;
}

// Binary mode writes the text's newlines as they are; a stream that failed to open or to take the
// text names the path on standard error.
bool WriteFile(const std::string& path, const std::string& content) {
    std::ofstream file(path, std::ios::binary);
    file << content;
    if (!file) {
        std::cerr << "zvds: cannot write " << path << "\n";
        return false;
    }
    return true;
}

// Fails at once when the folder or the simulated bench cannot be set up. After that, a stop that
// fails to load, read or write sets the failure status, and the tour goes on with the next stop.
int RunDemo(const DemoOptions& o) {
    const std::string& dir = o.dir;
    if (!MakeDirectories(dir)) {
        std::cerr << "zvds: cannot create " << dir << "\n";
        return kInstrumentFailure;
    }
    std::string error;
    if (!zhost::LoadSimulatedBench(error)) {
        std::cerr << "zvds: " << error << "\n";
        return kInstrumentFailure;
    }
    int status = kOk;
    std::ostringstream summary;
    // One buffer serves the header and every summary row; snprintf cuts a row longer than 255
    // characters.
    char row[256];
    snprintf(row, sizeof(row), "%-9s %-5s %-18s %-9s %8s  %-12s %s\n", "plug-in", "addr",
             "instrument", "result", "channels", "read", "samples");
    summary << row;
    // The tour: the simulator's rows that carry a label of the demo's, in the
    // bench's order.
    const std::vector<zhost::BenchRow> bench = zhost::BenchRows();
    if (bench.empty()) {
        std::cerr << "zvds: the simulated VISA library has no demonstration bench\n";
        return kInstrumentFailure;
    }
    for (const zhost::BenchRow& stop : bench) {
        // Only rows that carry a tour label are part of the demo.
        if (stop.tour.empty()) {
            continue;
        }
        const char* name = stop.plugin.c_str();
        const std::string& address = stop.address;
        const PluginChoice choice = ResolvePlugin(name);
        auto plugin = LoadPlugin(choice.path, error);
        if (!plugin) {
            // With no path found, ResolvePlugin's own error explains why; otherwise the loader's
            // error does.
            std::cerr << "zvds: " << (choice.path.empty() ? choice.error : error) << "\n";
            status = kInstrumentFailure;
            continue;
        }
        const CaptureSource source = DescribeSource(plugin->Path(), address);
        ScaleReader scales(source.plugin);
        int32_t result = 0;
        std::vector<zhost::ChannelInfo> channels;
        std::vector<Waveform> waveforms;
        const std::string time = IsoTime(std::chrono::system_clock::now());
        {
            zhost::PluginSession session(*plugin, address, result);
            if (session.IsOpen()) {
                channels = plugin->Channels(session.Handle(), result);
                // At most two channels are read. The loop stops at the first failed read, which
                // leaves result nonzero and keeps only the waveforms read before it.
                for (size_t i = 0; i < channels.size() && waveforms.size() < 2 && result == 0;
                     ++i) {
                    Waveform waveform;
                    result = ReadChannel(*plugin, session.Handle(), channels[i], waveform, &scales);
                    if (result == 0) {
                        waveforms.push_back(std::move(waveform));
                    }
                }
            }
        }
        std::cout << name << " at " << address << " (" << stop.tour << "): ";
        if (result != 0) {
            std::cout << plugin->Message(result, address) << "\n";
            status = kInstrumentFailure;
        } else {
            std::cout << channels.size() << " channels:";
            for (const zhost::ChannelInfo& c : channels) {
                std::cout << " " << c.name;
            }
            std::cout << "\n";
            for (const Waveform& t : waveforms) {
                // Names are padded to six columns; a name of six or more characters gets a single
                // space.
                std::cout << "  " << t.channel
                          << std::string(t.channel.size() < 6 ? 6 - t.channel.size() : 1, ' ')
                          << Preview(t.samples, 64, source.fullScale) << "\n";
            }
            // A plug-in named P at address A gives DIR/P-A.csv and DIR/P-A.svg.
            const std::string base = dir + "/" + name + "-" + address;
            std::vector<std::string> names;
            for (const Waveform& t : waveforms) {
                names.push_back(t.channel);
            }
            const CaptureWriter writer(Format::kCsv, source, names,
                                       ChooseScaleColumns(scales.TellsScale(), waveforms));
            std::string csv;
            writer.Begin(csv);
            // A single capture numbered 1. No errors are passed because only waveforms that read
            // well were kept.
            writer.Append(Capture{1, time, &waveforms, nullptr}, csv);
            std::ostringstream svg;
            WriteSvg(svg, waveforms, source, time);
            // If the CSV cannot be written, the SVG is not tried.
            if (!WriteFile(base + ".csv", csv) || !WriteFile(base + ".svg", svg.str())) {
                status = kInstrumentFailure;
            }
        }
        // The summary row is built even for a failed stop. points is the sample count of the last
        // channel read, and lo..hi is the range over all channels. Starting at 0xFFFF and 0 lets
        // the first sample set both.
        std::string read;
        size_t points = 0;
        uint16_t lo = 0xFFFF, hi = 0;
        for (const Waveform& t : waveforms) {
            read += (read.empty() ? "" : ",") + t.channel;
            points = t.samples.size();
            for (uint16_t s : t.samples) {
                lo = std::min(lo, s);
                hi = std::max(hi, s);
            }
        }
        // With no waveforms, the samples column shows "-".
        std::string samples =
            waveforms.empty()
                ? "-"
                : std::to_string(points) + " x " + std::to_string(lo) + ".." + std::to_string(hi);
        snprintf(row, sizeof(row), "%-9s %-5s %-18s %-9s %8zu  %-12s %s\n", name, address.c_str(),
                 stop.tour.c_str(), result ? std::to_string(result).c_str() : "ok", channels.size(),
                 read.c_str(), samples.c_str());
        summary << row;
    }
    // The table comes after every stop's own lines, so it stays in one piece.
    std::cout << "\n" << summary.str() << "\nplots and CSV files in " << dir << "/\n";
    return status;
}

}  // namespace

// The options live in a shared_ptr held by the callback, which runs after this function returns.
// ctx is captured by reference, so it must outlive the parse.
void AddDemoCommand(CLI::App& app, Context& ctx) {
    auto o = std::make_shared<DemoOptions>();
    CLI::App* sub = app.add_subcommand(
        "demo",
        "Probes every plug-in on the simulated bench, reads two channels of each and writes a CSV "
        "and an SVG per plug-in to DIR.");
    sub->add_option("--out", o->dir, "the folder for the files")
        ->type_name("DIR")
        ->capture_default_str();
    sub->callback([&ctx, o] { ctx.exit = RunDemo(*o); });
}

}  // namespace zvds_tool
